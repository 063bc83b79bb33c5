// Build-time tool: brotli_compress <input> <output> writes the RFC 7932 stream of the input file.
// The output is checked by decoding it again, so a broken encoder fails the build, not the page.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Returns false only when the file cannot be opened or a read error sets badbit. An empty file
// gives an empty vector.
bool read_file(const char* path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool write_file(const char* path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces any older content. The stream state after the write reports a failed or short
  // write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool round_trips(const std::vector<std::uint8_t>& compressed,
                 const std::vector<std::uint8_t>& original) {
  // One spare byte means an output longer than the original either fails to fit or shows up as a
  // size mismatch, instead of happening to fit exactly.
  std::vector<std::uint8_t> decoded(original.size() + 1);
  size_t decoded_size = decoded.size();
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded_size,
                              decoded.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
    return false;
  }
  decoded.resize(decoded_size);
  return decoded == original;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; every other failure gives 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: brotli_compress <input> <output>\n");
    return 2;
  }
  std::vector<std::uint8_t> input;
  if (!read_file(argv[1], input)) {
    std::fprintf(stderr, "brotli_compress: cannot read %s\n", argv[1]);
    return 1;
  }
  // BrotliEncoderMaxCompressedSize returns 0 when it cannot give a bound. The output.empty() check
  // turns that into an encoding failure.
  std::vector<std::uint8_t> output(BrotliEncoderMaxCompressedSize(input.size()));
  size_t output_size = output.size();
  if (output.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             input.size(), input.data(), &output_size, output.data())) {
    std::fprintf(stderr, "brotli_compress: encoding %s failed\n", argv[1]);
    return 1;
  }
  output.resize(output_size);
  if (!round_trips(output, input)) {
    std::fprintf(stderr, "brotli_compress: %s does not decode back to its input\n", argv[1]);
    return 1;
  }
  if (!write_file(argv[2], output)) {
    std::fprintf(stderr, "brotli_compress: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

/*
 * Tests decode_image, which turns PNG data or an ICO icon into RGBA pixels, and read_image_file,
 * which loads encoded bytes from disk. Fixtures encode sample images, so the decoded pixels are
 * compared byte for byte with the source. Other cases build headers that claim sizes, or cut data
 * short, and check the error text. The file tests create a FIFO, a folder and an oversized file in
 * a temporary directory.
 */
#include "core/groups/image_decode.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fake_platform.h"
#include "image_fixtures.h"

namespace pane::testing {
namespace {

using detail::decode_image;
using detail::read_image_file;
using detail::RgbaImage;

// Width, height and every RGBA byte must match the source image.
void expect_same(const Result<RgbaImage>& decoded, const RgbaImage& expected) {
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->width, expected.width);
  EXPECT_EQ(decoded->height, expected.height);
  EXPECT_EQ(decoded->rgba, expected.rgba);
}

void expect_error(const Result<RgbaImage>& decoded, const std::string& part) {
  // The dimensions are read only when this assertion fails, which means the decode succeeded.
  ASSERT_FALSE(decoded) << "decoded " << decoded->width << " x " << decoded->height;
  EXPECT_NE(decoded.error().message.find(part), std::string::npos) << decoded.error().message;
}

TEST(ImageDecodeTest, ReadsPngPixelsExactly) {
  const auto image = sample_image(5, 3);
  expect_same(decode_image(encode_png(image)), image);
}

TEST(ImageDecodeTest, APngWithoutAlphaIsOpaque) {
  auto image = sample_image(4, 2);
  auto decoded = decode_image(encode_png(image, /*alpha=*/false));
  // Every fourth byte from index 3 is alpha. Without an alpha channel, the decoder is expected to
  // make each pixel opaque, 255.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  expect_same(decoded, image);
}

TEST(ImageDecodeTest, ReadsAnIconOfBitmapEntries) {
  const auto image = sample_image(6, 4);
  expect_same(decode_image(encode_ico_bitmap(image)), image);
}

TEST(ImageDecodeTest, ReadsTheLargestPngEntryOfAnIcon) {
  const auto small = sample_image(2, 2);
  const auto large = sample_image(5, 4);
  const auto middle = sample_image(3, 3);
  // The 5 × 4 entry, 20 pixels, is chosen over 2 × 2 and 3 × 3 although it is not the first entry.
  expect_same(decode_image(ico_of_pngs({encode_png(small), encode_png(large), encode_png(middle)})),
              large);
}

TEST(ImageDecodeTest, ReadsTheApplicationsOwnIconFile) {
  auto bytes = read_image_file(MORVO_SOURCE_DIR "/icons/icon.ico");
  ASSERT_TRUE(bytes) << bytes.error().message;
  auto decoded = decode_image(*bytes);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded->width, 256u);
  EXPECT_EQ(decoded->height, 256u);
  // 256 × 256 pixels at 4 bytes each is 262,144 bytes.
  EXPECT_EQ(decoded->rgba.size(), 256u * 256u * 4u);
}

TEST(ImageDecodeTest, RefusesSizesBeyondTheBoundsBeforeDecoding) {
  struct Case {
    std::uint32_t width, height;
  };
  // Each claim is a few dozen bytes; decoding any of them would take the memory it claims.
  const Case cases[] = {{100000, 1}, {1, 16385}, {16384, 16384}, {4097, 4096}, {0, 5}};
  for (const auto& c : cases) {
    const auto header = png_header_claiming(c.width, c.height);
    // A zero width is refused as empty, and every other claim as too large, each from the header
    // alone.
    const char* error = c.width == 0 ? "the image is empty" : "too large";
    expect_error(decode_image(header), error);
    // The same header, as the only entry of an icon, must be refused with the same text.
    expect_error(decode_image(ico_of_pngs({header})), error);
  }
}

TEST(ImageDecodeTest, RefusesAnIconBitmapThatClaimsAHugeSize) {
  Bytes ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
  Bytes header(40, 0);
  // Writes v as four little-endian bytes at offset at in the bitmap header.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, 60000);   // width
  put(8, 120000);  // colour and mask rows: 60000 pixels high
  ico.insert(ico.end(), header.begin(), header.end());
  // The claimed size alone is enough to refuse the entry as too large.
  expect_error(decode_image(ico), "too large");
}

TEST(ImageDecodeTest, BrokenOrForeignDataIsAnErrorNotACrash) {
  const auto png = encode_png(sample_image(8, 8));
  const auto ico = encode_ico_bitmap(sample_image(8, 8));
  struct Case {
    const char* what;
    Bytes data;
    const char* error;
  };
  // Foreign formats and an icon with no entries are refused as unsupported. A PNG cut right after
  // its signature has no header, and one cut in half is invalid. Icons cut inside the directory or
  // before an entry's data each get their own reason.
  const Case cases[] = {
      {"empty", {}, "unsupported image format"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "unsupported image format"},
      {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "unsupported image format"},
      {"BMP", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0}, "unsupported image format"},
      {"SVG", {'<', 's', 'v', 'g', '/', '>'}, "unsupported image format"},
      {"cursor", {0, 0, 2, 0, 1, 0}, "unsupported image format"},
      {"signature only", Bytes(png.begin(), png.begin() + 8), "no image header"},
      {"truncated PNG", Bytes(png.begin(), png.begin() + png.size() / 2), "invalid image"},
      {"icon without entries", {0, 0, 1, 0, 0, 0}, "unsupported image format"},
      {"icon directory cut", {0, 0, 1, 0, 2, 0, 0, 0}, "truncated directory"},
      {"icon entry past the end", Bytes(ico.begin(), ico.begin() + 30), "no readable entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_error(decode_image(c.data), c.error);
  }
}

TEST(ImageDecodeTest, EncodedDataIsBounded) {
  Bytes big = encode_png(sample_image(2, 2));
  // One byte past kMaxEncodedImageBytes is refused on size, even though the data begins as a valid
  // PNG.
  big.resize(detail::kMaxEncodedImageBytes + 1);
  expect_error(decode_image(big), "larger than");
}

TEST(ImageFileTest, ReadsRegularFilesOnly) {
  morvo::testing::TempDir dir;
  const auto png = encode_png(sample_image(3, 3));
  {
    std::ofstream out(dir / "a.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  auto read = read_image_file(dir / "a.png");
  ASSERT_TRUE(read) << read.error().message;
  // A regular file comes back byte for byte.
  EXPECT_EQ(*read, png);

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  { std::ofstream sparse(dir / "huge.png"); }
  std::filesystem::resize_file(dir / "huge.png", detail::kMaxEncodedImageBytes + 1);
  struct Case {
    std::filesystem::path path;
    const char* error;
  };
  const Case cases[] = {
      {dir / "fifo", "not a regular file"},  // never waits for a writer
      {"/dev/zero", "not a regular file"},   {dir / "folder", "not a regular file"},
      {dir / "missing.png", "No such file"}, {dir / "huge.png", "larger than"},
  };
  // Each failure carries its own reason; the text for the missing file comes from the system
  // error.
  for (const auto& c : cases) {
    auto r = read_image_file(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message;
  }
}

}  // namespace
}  // namespace pane::testing

/*
 * Decodes PNG bytes with a GdkPixbuf loader into tightly packed RGBA. It also offers helpers that
 * read a whole file, and that read a PNG's signature and IHDR size straight from the bytes.
 * decode_png_with_pixbuf writes every byte to the loader and closes it, checks that the result is
 * 8-bit RGBA, then copies it row by row, leaving out row padding.
 */
#include "pixbuf_png.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace morvo::testing {
namespace {

// unique_ptr deleter, so the loader is released with g_object_unref on every return path.
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Big-endian read, as PNG stores integers: bytes 00 00 01 00 give 256. Callers check the length
// first.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

pane::Result<DecodedImage> decode_png_with_pixbuf(std::span<const std::uint8_t> png) {
  std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(
      gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return pane::make_error("GdkPixbuf has no PNG loader");
  GError* error = nullptr;
  // Short-circuit: close runs only after a successful write, and close is where the loader
  // finishes decoding and reports truncated input.
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) &&
                       gdk_pixbuf_loader_close(loader.get(), &error);
  if (!written) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return pane::make_error("GdkPixbuf: " + message);
  }
  // Borrowed, not unreffed: the loader's deleter releases it.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  // Any other layout is rejected so the copy below can take exactly 4 bytes per pixel.
  if (pixbuf == nullptr || gdk_pixbuf_get_n_channels(pixbuf) != 4 ||
      !gdk_pixbuf_get_has_alpha(pixbuf) || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
    return pane::make_error("GdkPixbuf did not give 8-bit RGBA");
  }
  DecodedImage image;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < image.height; ++y) {
    // The rowstride may be wider than width * 4, so only the first width * 4 bytes of each row are
    // copied.
    const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), row, row + image.width * 4);
  }
  return image;
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path) {
  // An unopenable file leaves the stream failed and yields an empty vector, with no error
  // reported.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_png_signature(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes cover the 8-byte signature, the chunk length and the "IHDR" type at offsets 12 to 15,
  // then width and height at 16 to 23, which png_size reads.
  return bytes.size() >= 24 &&
         std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) &&
         std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR");
}

std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> png) {
  if (!has_png_signature(png)) return {0, 0};
  return {be32(png, 16), be32(png, 20)};
}

}  // namespace morvo::testing

/*
 * Builds image bytes for the image tests. sample_image makes a tightly packed RGBA buffer in which
 * every pixel differs. save copies that buffer into a GdkPixbuf and has GdkPixbuf encode it as PNG
 * or ICO. ico_of_pngs wraps finished PNG data in an ICO directory written by hand, and
 * png_header_claiming writes only a PNG signature and IHDR chunk. put_le and put_be32 append
 * integers in the byte order each format needs.
 */
#include "image_fixtures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

namespace pane::testing {
namespace {

// Appends the low `bytes` bytes of v, least significant first: put_le(out, 0x0102, 2) appends 0x02
// then 0x01.
void put_le(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Appends all four bytes most significant first, the order PNG stores integers in: 13 becomes 0,
// 0, 0, 13.
void put_be32(Bytes& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes save(const detail::RgbaImage& image, bool alpha, const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = alpha ? 4 : 3;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // The source holds 4 bytes per pixel with no row padding, while pixbuf rows are `stride` bytes
  // apart. With alpha false only c = 0..2 is copied, so each alpha byte is dropped. For width 2,
  // pixel (1, y) is read from (y * 2 + 1) * 4.
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        pixels[y * stride + x * channels + c] = image.rgba[(y * image.width + x) * 4 + c];
      }
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  // The pixbuf is released before the result is checked, so neither outcome keeps it; on failure
  // the GError text goes into the exception.
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = error ? error->message : "?";
    g_clear_error(&error);
    throw std::runtime_error("GdkPixbuf cannot save " + std::string(type) + ": " + message);
  }
  Bytes out(buffer, buffer + size);
  g_free(buffer);
  return out;
}

}  // namespace

detail::RgbaImage sample_image(std::uint32_t width, std::uint32_t height) {
  detail::RgbaImage image{{}, width, height};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      image.rgba.insert(image.rgba.end(),
                        {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 40),
                         static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    }
  }
  return image;
}

Bytes encode_png(const detail::RgbaImage& image, bool alpha) { return save(image, alpha, "png"); }

Bytes encode_ico_bitmap(const detail::RgbaImage& image) { return save(image, true, "ico"); }

Bytes ico_of_pngs(const std::vector<Bytes>& pngs) {
  // ICO header: a reserved zero, then type 1 (icon) as a little-endian 16-bit value; the entry
  // count follows.
  Bytes out = {0, 0, 1, 0};
  put_le(out, static_cast<std::uint32_t>(pngs.size()), 2);
  // Image data starts after the 6-byte header and one 16-byte directory entry per PNG. With PNGs
  // of 100 and 200 bytes, the offsets are 38 and 138.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
  for (const auto& png : pngs) {
    // Width and height bytes of 0 mean 256; the PNG's own header is what counts.
    out.insert(out.end(), {0, 0, 0, 0});
    put_le(out, 1, 2);   // planes
    put_le(out, 32, 2);  // bits per pixel
    put_le(out, static_cast<std::uint32_t>(png.size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(png.size());
  }
  for (const auto& png : pngs) out.insert(out.end(), png.begin(), png.end());
  return out;
}

Bytes png_header_claiming(std::uint32_t width, std::uint32_t height) {
  // PNG signature, then an IHDR chunk of length 13: width, height and five one-byte fields, 33
  // bytes in all.
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_be32(out, 13);
  out.insert(out.end(), {'I', 'H', 'D', 'R'});
  put_be32(out, width);
  put_be32(out, height);
  out.insert(out.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  put_be32(out, 0);                        // CRC, never reached
  return out;
}

}  // namespace pane::testing

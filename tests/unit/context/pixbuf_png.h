// Decodes PNG bytes with GdkPixbuf, a decoder independent of the build's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pane/result.h"

namespace morvo::testing {

struct DecodedImage {
  int width = 0;
  int height = 0;
  /// Rows top to bottom, 4 bytes per pixel (red, green, blue, alpha), no row padding.
  std::vector<std::uint8_t> rgba;
};

pane::Result<DecodedImage> decode_png_with_pixbuf(std::span<const std::uint8_t> png);

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

/// The PNG signature followed by an IHDR chunk.
bool has_png_signature(std::span<const std::uint8_t> bytes);
/// Width and height from the IHDR chunk; (0, 0) when there is none.
std::pair<std::uint32_t, std::uint32_t> png_size(std::span<const std::uint8_t> png);

}  // namespace morvo::testing

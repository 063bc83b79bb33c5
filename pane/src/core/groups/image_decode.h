// Images as pages hold them (8-bit RGBA, rows top to bottom, not premultiplied), and the decoding
// of PNG and ICO data with GdkPixbuf.
//
// Every size is checked before GdkPixbuf sees the data: the PNG header and every icon entry's
// own header are read first, so a small file that claims a huge image is refused without the
// memory being taken. Only GdkPixbuf's PNG and ICO loaders are ever used, whatever the data holds.
// Icon entries stored as PNG, which GdkPixbuf's ICO loader refuses, are decoded as PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pane/result.h"

namespace pane::detail {

/// Bounds of one image: each side, and the decoded pixels.
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::size_t kMaxImageBytes = std::size_t{64} * 1024 * 1024;
/// Bound of encoded image data (a file or bytes from a page).
inline constexpr std::size_t kMaxEncodedImageBytes = std::size_t{16} * 1024 * 1024;

struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// Whether a width x height RGBA image is within the bounds (both sides at least 1).
Result<void> check_image_size(std::uint64_t width, std::uint64_t height);

/// Decodes PNG data, or an ICO file's largest entry (the one with most bits on a tie).
Result<RgbaImage> decode_image(std::span<const std::uint8_t> encoded);

/// The bytes of a regular file of at most kMaxEncodedImageBytes. Opened without blocking, so a
/// FIFO or a device never stalls the caller; only regular files are read.
Result<std::vector<std::uint8_t>> read_image_file(const std::filesystem::path& path);

}  // namespace pane::detail

// Small images made at test time: PNG and ICO encodings of known pixels, and headers that claim
// sizes their data does not have.
#pragma once

#include <cstdint>
#include <vector>

#include "core/groups/image_decode.h"

namespace pane::testing {

using Bytes = std::vector<std::uint8_t>;

/// A w x h image whose every pixel differs: (x * 40, y * 40, x + y, 255 - x).
detail::RgbaImage sample_image(std::uint32_t width, std::uint32_t height);

/// PNG by GdkPixbuf's encoder; `alpha` false drops the alpha channel (then every pixel's alpha
/// reads 255).
Bytes encode_png(const detail::RgbaImage& image, bool alpha = true);
/// ICO by GdkPixbuf's encoder: one 32-bit bitmap entry.
Bytes encode_ico_bitmap(const detail::RgbaImage& image);
/// An ICO file whose entries are the given PNG data, in order.
Bytes ico_of_pngs(const std::vector<Bytes>& pngs);
/// A PNG signature and header that claim width x height, with no pixel data.
Bytes png_header_claiming(std::uint32_t width, std::uint32_t height);

}  // namespace pane::testing

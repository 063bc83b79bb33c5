// The icon of every window that sets none of its own.
#pragma once

#include <cstdint>

#include "pane/config.h"

namespace morvo {

inline constexpr std::uint32_t kDefaultWindowIconSide = 32;

/// The 32 x 32 brand mark decoded at build time from icons/32x32.png (the first image of the
/// executable's icon group): 4,096 bytes of static RGBA pixels, rows top to bottom.
pane::IconImage default_window_icon();

}  // namespace morvo

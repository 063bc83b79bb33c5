/*
 * Wraps the generated 32 x 32 RGBA pixel array as the framework's icon image, without copying the
 * bytes.
 */
#include "context/default_window_icon.h"

#include <array>

namespace morvo {
namespace generated {
// Written by tools/gen_icon_pixels.py from icons/32x32.png.
extern const std::array<std::uint8_t, 4096> kDefaultWindowIconRgba;
}  // namespace generated

// 32 * 32 * 4 = 4096. Changing the side without regenerating the pixels stops the build.
static_assert(generated::kDefaultWindowIconRgba.size() ==
              kDefaultWindowIconSide * kDefaultWindowIconSide * 4);

pane::IconImage default_window_icon() {
  return {generated::kDefaultWindowIconRgba, kDefaultWindowIconSide, kDefaultWindowIconSide};
}

}  // namespace morvo

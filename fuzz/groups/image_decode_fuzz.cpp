// PNG and ICO decoding: any input gets an image within the bounds or an error, never a crash.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/groups/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto image = pane::detail::decode_image(std::span<const std::uint8_t>(data, size));
  if (!image) {
    if (image.error().message.empty()) std::abort();
    return 0;
  }
  if (!pane::detail::check_image_size(image->width, image->height) ||
      image->rgba.size() != std::size_t{image->width} * image->height * 4) {
    std::abort();
  }
  return 0;
}

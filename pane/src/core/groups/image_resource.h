// An image held by a page: what the image group makes and what other groups take by rid.
#pragma once

#include <utility>

#include "image_decode.h"
#include "resource_table.h"

namespace pane::detail {

class ImageResource : public Resource {
 public:
  explicit ImageResource(RgbaImage image) : image_(std::move(image)) {}
  const RgbaImage& image() const { return image_; }
  std::size_t byte_size() const override { return image_.rgba.size(); }

 private:
  RgbaImage image_;
};

}  // namespace pane::detail

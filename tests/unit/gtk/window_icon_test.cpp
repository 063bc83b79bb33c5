#include "gtk/window_icon.h"

#include <gtest/gtest.h>

#include <array>

namespace pane::gtk {
namespace {

TEST(WindowIcon, CopiesPixelsWithAlpha) {
  // 2 x 1: an opaque red pixel, then a half-transparent blue one.
  std::array<std::uint8_t, 8> rgba = {255, 0, 0, 255, 0, 0, 255, 128};
  std::optional<IconImage> image = IconImage{rgba, 2, 1};
  auto pixbuf = make_icon_pixbuf(image);
  ASSERT_TRUE(pixbuf);
  rgba.fill(0);  // the pixbuf must not read the caller's buffer later
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), 2);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), 1);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  EXPECT_EQ(std::vector<guint8>(pixels, pixels + 8),
            (std::vector<guint8>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(WindowIcon, NothingForMissingOrShortImages) {
  std::array<std::uint8_t, 12> rgba{};
  EXPECT_FALSE(make_icon_pixbuf(std::nullopt));
  EXPECT_FALSE(make_icon_pixbuf(IconImage{rgba, 0, 3}));
  EXPECT_FALSE(make_icon_pixbuf(IconImage{rgba, 2, 2}));  // needs 16 bytes
  EXPECT_TRUE(make_icon_pixbuf(IconImage{rgba, 3, 1}));
}

}  // namespace
}  // namespace pane::gtk

#include "gtk/window_icon.h"

namespace pane::gtk {

g_object_ptr<GdkPixbuf> make_icon_pixbuf(const std::optional<IconImage>& icon) {
  if (!icon || icon->width == 0 || icon->height == 0) return {};
  const std::size_t row = std::size_t{icon->width} * 4;
  const std::size_t size = row * icon->height;
  if (icon->rgba.size() < size) return {};
  // Copied: the pixbuf outlives the context's image span.
  g_bytes_ptr bytes(g_bytes_new(icon->rgba.data(), size));
  return g_object_ptr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
      static_cast<int>(icon->height), static_cast<int>(row)));
}

}  // namespace pane::gtk

// The default window icon as GTK takes it.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "gtk/glib_ptr.h"
#include "pane/config.h"

namespace pane::gtk {

/// A copy of the RGBA image as a pixbuf with alpha; empty when there is no image, it has no
/// pixels, or its buffer is shorter than width x height x 4 bytes.
g_object_ptr<GdkPixbuf> make_icon_pixbuf(const std::optional<IconImage>& icon);

}  // namespace pane::gtk

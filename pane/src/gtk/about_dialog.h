// The predefined "About" menu entry's dialog.
#pragma once

#include <gtk/gtk.h>

#include "pane/context.h"

namespace pane::gtk {

/// Shows a dialog with the application's name, version, description and icon over `parent`; it
/// is not modal and goes away with its close button or with `parent`.
void show_about_dialog(GtkWindow* parent, const AppContext& context, GdkPixbuf* icon);

}  // namespace pane::gtk

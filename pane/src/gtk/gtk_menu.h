// Native GTK menus drawn from a MenuEntry tree (pane/menu.h): a pop-up menu or a menu bar. Each
// activation calls back with the entry's id; predefined entries do their own work instead.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

#include "pane/menu.h"

namespace pane::gtk {

/// Carries out a predefined entry ("copy", "minimize", ...); unknown names do nothing.
using PredefinedAction = std::function<void(std::string_view which)>;

/// A new GtkMenu (`bar` false) or GtkMenuBar (`bar` true) with the entries of `menu`, floating
/// as GTK widgets are made. The callbacks live as long as the widget.
GtkWidget* build_menu(const MenuEntry& menu, bool bar, MenuActivated activated,
                      PredefinedAction predefined);

}  // namespace pane::gtk

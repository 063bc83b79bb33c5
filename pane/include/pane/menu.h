// A native menu as the window layer draws it: a plain tree, copied from the menu group's model
// each time it is shown, so the window layer never holds the model itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pane/config.h"

namespace pane {

/// What an entry shows and reports, as a page set it.
struct MenuEntryState {
  /// What activation reports; unique within one menu.
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  /// As the page gave it ("CmdOrCtrl+S", "Ctrl+Shift+P"); shown beside the text.
  std::optional<std::string> accelerator;
  /// For predefined entries: "copy", "cut", "paste", "select_all", "undo", "redo", "minimize",
  /// "maximize", "fullscreen", "close_window", "quit", "about", "separator".
  std::string predefined;
};

struct MenuEntry : MenuEntryState {
  enum class Kind { item, check, submenu, separator, predefined };
  Kind kind = Kind::item;
  /// An item's picture, drawn beside its text; its pixels stay valid while `icon_owner` lives.
  std::optional<IconImage> icon;
  std::shared_ptr<const void> icon_owner;
  /// A submenu's entries.
  std::vector<MenuEntry> items;
};

/// Where a menu appears.
struct MenuPlacement {
  enum class Kind { popup, window_bar };
  Kind kind = Kind::popup;
  /// A pop-up's position within the window, in physical pixels; at the pointer when absent.
  std::optional<std::pair<double, double>> at;
};

/// Called with the id of the activated entry (never for submenus and separators).
using MenuActivated = std::function<void(const std::string& id)>;

}  // namespace pane

// The platform services once GTK is up: GLib's, plus the native save dialog.
#pragma once

#include "core/glib_platform.h"

namespace pane::gtk {

class GtkPlatform : public detail::GlibPlatform {
 public:
  /// A modal GtkFileChooserNative (save, overwrite confirmation on) belonging to no window. Its
  /// one filter, "All Files", matches "*": the match-all pattern here, where Windows says "*.*".
  /// Must not be called from inside a WebKit signal: it runs a nested main loop.
  std::optional<std::filesystem::path> show_save_dialog(const SaveDialogOptions& options) override;
};

}  // namespace pane::gtk

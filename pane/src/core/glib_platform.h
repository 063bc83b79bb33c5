// The platform services that GLib alone can give; the GTK runtime adds the save dialog.
#pragma once

#include "pane/platform.h"

namespace pane::detail {

class GlibPlatform : public Platform {
 public:
  std::optional<std::filesystem::path> known_folder(KnownFolder folder) override;
  std::filesystem::path temp_folder() override;
  std::optional<std::filesystem::path> current_exe_path() override;
  Result<void> spawn_hidden_process(const std::vector<std::string>& argv) override;
  /// No dialog without a display: answers nothing.
  std::optional<std::filesystem::path> show_save_dialog(const SaveDialogOptions& options) override;
};

/// Makes `replacement` the platform that system_platform() answers (the GTK runtime's).
void set_system_platform(Platform* replacement);

}  // namespace pane::detail

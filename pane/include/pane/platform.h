// Services of the operating system that the framework and the application use: known folders,
// the running program, hidden process start and the native save dialog. The real services are
// the default; tests install a fake for the duration of a scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pane/result.h"

namespace pane {

/// The user's known folders (XDG user directories and base directories on Linux).
enum class KnownFolder {
  home,
  desktop,
  documents,
  downloads,
  pictures,
  music,
  videos,
  public_share,
  templates,
  data,    // $XDG_DATA_HOME, else ~/.local/share ("roaming application data")
  config,  // $XDG_CONFIG_HOME, else ~/.config
  cache,   // $XDG_CACHE_HOME, else ~/.cache
  local_data,
  runtime,  // $XDG_RUNTIME_DIR
};

struct SaveDialogOptions {
  std::string title;
  /// Ignored when it does not exist.
  std::filesystem::path start_folder;
  /// UTF-8 text.
  std::string proposed_name;
};

class Platform {
 public:
  virtual ~Platform() = default;

  /// The folder, looked up without creating it; nothing when unknown or absent.
  virtual std::optional<std::filesystem::path> known_folder(KnownFolder folder) = 0;
  /// The system's temporary folder; always answers.
  virtual std::filesystem::path temp_folder() = 0;
  /// The full path of the running program's file.
  virtual std::optional<std::filesystem::path> current_exe_path() = 0;
  /// Starts a program with no window and no wait; its status is never collected by the caller
  /// (the child is reaped by the platform, so no zombie is left).
  virtual Result<void> spawn_hidden_process(const std::vector<std::string>& argv) = 0;
  /// Runs a modal save dialog on the calling thread; the confirmed path, or nothing on cancel or
  /// when the dialog could not open.
  virtual std::optional<std::filesystem::path> show_save_dialog(
      const SaveDialogOptions& options) = 0;
};

/// The platform in effect: the installed override, else the real one.
Platform& platform();

/// The real services of this machine.
Platform& system_platform();

/// Installs a platform for the lifetime of the object (tests). Not thread-safe; nests.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& replacement);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

/// Path as UTF-8 text with every invalid sequence replaced by U+FFFD.
std::string lossy_text(const std::filesystem::path& path);

}  // namespace pane

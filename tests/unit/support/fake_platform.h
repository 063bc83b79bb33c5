// A scripted platform for tests: known folders, a save dialog that answers from a queue, and a
// record of started processes.
#pragma once

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pane/platform.h"

namespace morvo::testing {

class FakePlatform : public pane::Platform {
 public:
  std::map<pane::KnownFolder, std::filesystem::path> folders;
  std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::optional<std::filesystem::path> exe;
  std::vector<std::vector<std::string>> spawned;
  /// Answers of the save dialog, in order; an empty queue answers "cancelled".
  std::deque<std::optional<std::filesystem::path>> dialog_answers;
  std::vector<pane::SaveDialogOptions> dialogs_shown;

  std::optional<std::filesystem::path> known_folder(pane::KnownFolder folder) override {
    auto it = folders.find(folder);
    if (it == folders.end()) return std::nullopt;
    return it->second;
  }
  std::filesystem::path temp_folder() override { return temp; }
  std::optional<std::filesystem::path> current_exe_path() override { return exe; }
  pane::Result<void> spawn_hidden_process(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    return {};
  }
  std::optional<std::filesystem::path> show_save_dialog(
      const pane::SaveDialogOptions& options) override {
    dialogs_shown.push_back(options);
    if (dialog_answers.empty()) return std::nullopt;
    auto answer = dialog_answers.front();
    dialog_answers.pop_front();
    return answer;
  }
};

/// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvo-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace morvo::testing

// The remembered download folder and the file that keeps it across runs. Both are set once at
// start-up; afterwards only the folder's value changes.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

namespace morvo {

/// A path that is set once and then read or replaced under a lock held only for the copy.
class LockedPath {
 public:
  /// Sets the value unless it is already set; answers whether this call set it.
  bool set_once(std::filesystem::path value);
  /// A copy of the value; nothing while unset.
  std::optional<std::filesystem::path> copy() const;
  /// Replaces a set value; an unset one stays unset.
  void replace(std::filesystem::path value);

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> value_;
};

/// A path that is set once and read without a lock afterwards.
class OncePath {
 public:
  bool set_once(std::filesystem::path value);
  const std::optional<std::filesystem::path>& get() const { return value_; }

 private:
  std::once_flag once_;
  std::optional<std::filesystem::path> value_;
};

/// The folder in which the next save dialog opens.
LockedPath& last_download_dir();
/// The full path of "last-download-dir.txt".
OncePath& download_dir_file();

/// Forgets both values, so a test starts as a fresh process does.
void reset_download_state_for_testing();

}  // namespace morvo

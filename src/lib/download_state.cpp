/*
 * Keeps two process-wide paths in function-local static slots: the remembered folder in a
 * LockedPath, whose mutex guards every set, copy and replace, and the state file's path in a
 * OncePath, whose once_flag lets only the first set_once store a value.
 */
#include "lib/download_state.h"

#include <memory>

namespace morvo {
namespace {

std::unique_ptr<LockedPath>& last_dir_slot() {
  // Held through a pointer because a mutex cannot be reassigned; the test reset replaces the whole
  // object instead.
  static auto slot = std::make_unique<LockedPath>();
  return slot;
}

std::unique_ptr<OncePath>& file_slot() {
  static auto slot = std::make_unique<OncePath>();
  return slot;
}

}  // namespace

bool LockedPath::set_once(std::filesystem::path value) {
  std::lock_guard lock(mutex_);
  if (value_) return false;
  value_ = std::move(value);
  return true;
}

std::optional<std::filesystem::path> LockedPath::copy() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void LockedPath::replace(std::filesystem::path value) {
  std::lock_guard lock(mutex_);
  if (value_) value_ = std::move(value);
}

bool OncePath::set_once(std::filesystem::path value) {
  bool set = false;
  std::call_once(once_, [&] {
    value_ = std::move(value);
    set = true;
  });
  return set;
}

LockedPath& last_download_dir() { return *last_dir_slot(); }
OncePath& download_dir_file() { return *file_slot(); }

void reset_download_state_for_testing() {
  last_dir_slot() = std::make_unique<LockedPath>();
  file_slot() = std::make_unique<OncePath>();
}

}  // namespace morvo

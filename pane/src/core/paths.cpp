/*
 * Application folders built from the active platform's known folders; the data, config, cache and
 * local data folders each get the identifier appended as one more component.
 */
#include "pane/paths.h"

namespace pane {
namespace {

Result<std::filesystem::path> with_identifier(const std::optional<std::filesystem::path>& base,
                                              const std::string& identifier, const char* what) {
  // A missing base folder fails with a message naming which folder, such as "unknown path: cache".
  if (!base) return Error{std::string("unknown path: ") + what};
  return *base / identifier;
}

}  // namespace

Result<std::filesystem::path> PathResolver::known(KnownFolder folder) const {
  // Asks platform() on each call, so any ScopedPlatform override in force at that moment is
  // honoured.
  auto path = platform().known_folder(folder);
  if (!path) return Error{"unknown path"};
  return *path;
}

Result<std::filesystem::path> PathResolver::downloads_dir() const {
  return known(KnownFolder::downloads);
}

Result<std::filesystem::path> PathResolver::app_data_dir() const {
  return with_identifier(platform().known_folder(KnownFolder::data), identifier_, "data");
}

Result<std::filesystem::path> PathResolver::app_config_dir() const {
  return with_identifier(platform().known_folder(KnownFolder::config), identifier_, "config");
}

Result<std::filesystem::path> PathResolver::app_cache_dir() const {
  return with_identifier(platform().known_folder(KnownFolder::cache), identifier_, "cache");
}

Result<std::filesystem::path> PathResolver::app_local_data_dir() const {
  return with_identifier(platform().known_folder(KnownFolder::local_data), identifier_,
                         "local data");
}

std::filesystem::path PathResolver::temp_dir() const { return platform().temp_folder(); }

}  // namespace pane

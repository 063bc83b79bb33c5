// Folder resolution for the application, named after its identifier.
#pragma once

#include <filesystem>
#include <string>

#include "pane/platform.h"
#include "pane/result.h"

namespace pane {

class PathResolver {
 public:
  explicit PathResolver(std::string identifier) : identifier_(std::move(identifier)) {}

  /// The user's Downloads folder; an error when unknown or missing. Nothing is created.
  Result<std::filesystem::path> downloads_dir() const;
  /// The per-user data folder joined with the identifier; an error when the base is unknown.
  /// Nothing is created.
  Result<std::filesystem::path> app_data_dir() const;
  Result<std::filesystem::path> app_config_dir() const;
  Result<std::filesystem::path> app_cache_dir() const;
  Result<std::filesystem::path> app_local_data_dir() const;
  Result<std::filesystem::path> known(KnownFolder folder) const;
  std::filesystem::path temp_dir() const;

  const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

}  // namespace pane

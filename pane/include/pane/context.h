// The record the application hands to the framework at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pane/assets.h"
#include "pane/authority.h"
#include "pane/config.h"

namespace pane {

struct AppContext {
  AppConfiguration configuration;
  PackageIdentity package_identity;
  std::optional<std::vector<std::uint8_t>> app_icon;
  std::optional<IconImage> default_window_icon;
  std::unique_ptr<CommandAuthority> command_authority;
  std::unique_ptr<AssetProvider> assets;
  /// Page scripts that publish the framework's page API in every page.
  std::span<const std::string_view> global_api_scripts;
};

/// The framework's own page script: the global page API and the drag-region handler.
std::string_view page_api_script();

/// The page-API scripts a web view of this application is given: `global_api_scripts` when the
/// configuration's `global_script_api` switch is on, else none.
std::span<const std::string_view> injected_page_api_scripts(const AppContext& context);

/// The framework's version text.
std::string_view framework_version();

}  // namespace pane

/*
 * Assembles the whole application context from constants: the configuration, a package identity
 * with a parsed version, a command authority built from the core permission manifests and the
 * granted-command table, the boxed asset table, the default window icon and the global scripts.
 * The identity copies product_name before the configuration is moved into the record, so that
 * order matters.
 */
#include "context/build_context.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "context/app_configuration.h"
#include "context/default_window_icon.h"
#include "context/granted_commands.h"
#include "context/package_identity.h"
#include "morvo/generated/config.h"
#include "pane/permissions.h"

namespace morvo {
namespace {

// The static array is built on the first call only. The returned span views it and stays valid for
// the rest of the program.
std::span<const std::string_view> global_api_scripts() {
  static const std::array<std::string_view, 1> scripts{pane::page_api_script()};
  return scripts;
}

}  // namespace

pane::AppContext build_context(EmbeddedAssetTable assets) {
  pane::AppConfiguration configuration = make_app_configuration();

  // The table moves to the heap, and the context owns it through the AssetProvider base.
  std::unique_ptr<pane::AssetProvider> boxed_assets =
      std::make_unique<EmbeddedAssetTable>(std::move(assets));

  // Parsed from a copy of its own, so the configuration's text stays untouched.
  const std::string version_text(app_config::kVersion);
  pane::PackageIdentity identity =
      make_package_identity(configuration.product_name, parse_constant_version(version_text));

  pane::PermissionManifestTable manifests = pane::core_permission_manifests();
  pane::GrantedCommandTable granted = build_granted_command_table();
  // Gets the core manifests and the built grants, plus an empty second grant table and the
  // app-permissions flag set to false.
  auto authority = std::make_unique<pane::CommandAuthority>(
      std::move(manifests), std::move(granted), pane::GrantedCommandTable{},
      /*app_permissions_present=*/false);

  return pane::AppContext{
      .configuration = std::move(configuration),
      .package_identity = std::move(identity),
      .app_icon = std::nullopt,
      .default_window_icon = default_window_icon(),
      .command_authority = std::move(authority),
      .assets = std::move(boxed_assets),
      .global_api_scripts = global_api_scripts(),
  };
}

pane::AppContext context_thread_body(EmbeddedAssetTable assets) {
  return build_context(std::move(assets));
}

}  // namespace morvo

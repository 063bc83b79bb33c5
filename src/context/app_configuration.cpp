/*
 * Builds the framework's application configuration from compile-time constants in the generated
 * app_config header. Small helpers copy optional text views and spans of texts into owned strings,
 * so the result holds copies of the generated data rather than views into it.
 * make_app_configuration fills the identity fields, then takes the security and bundle sections
 * from their own builders. The install-mode name is checked at compile time by a static_assert,
 * which is why the bundle builder may dereference the lookup without a test.
 */
#include "context/app_configuration.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvo/generated/config.h"

namespace morvo {
namespace {

namespace cfg = app_config;
using InstallMode = pane::WindowsBundleSettings::WebviewInstallMode;

// An absent view stays absent. A present one, even an empty one, becomes a std::string copy of its
// own.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// Copies each element in order into a new vector; any range whose elements convert to std::string
// will do.
template <class Texts>
std::vector<std::string> owned_list(const Texts& texts) {
  return {texts.begin(), texts.end()};
}

// Exact, case-sensitive comparison against the five spellings; anything else gives nullopt. It is
// constexpr so the static_assert below can run it during compilation.
constexpr std::optional<InstallMode> install_mode(std::string_view name) {
  if (name == "download_bootstrapper") return InstallMode::download_bootstrapper;
  if (name == "embed_bootstrapper") return InstallMode::embed_bootstrapper;
  if (name == "offline_installer") return InstallMode::offline_installer;
  if (name == "fixed_runtime") return InstallMode::fixed_runtime;
  if (name == "skip") return InstallMode::skip;
  return std::nullopt;
}
// The generator checks the name too; this keeps the two lists from drifting apart.
static_assert(install_mode(cfg::kWindowsWebviewInstallMode).has_value());

pane::SecuritySettings make_security_settings() {
  pane::SecuritySettings security;
  security.content_security_policy = owned(cfg::kContentSecurityPolicy);
  security.dev_content_security_policy = owned(cfg::kDevContentSecurityPolicy);
  security.freeze_prototype = cfg::kFreezePrototype;
  security.dangerous_disable_asset_csp_modification = cfg::kDangerousDisableAssetCspModification;
  security.asset_protocol_enabled = cfg::kAssetProtocolEnabled;
  security.asset_protocol_scope = owned_list(cfg::kAssetProtocolScope);
  // A true flag selects isolation; false selects brownfield.
  security.pattern = cfg::kIsolationPattern ? pane::SecuritySettings::Pattern::isolation
                                            : pane::SecuritySettings::Pattern::brownfield;
  security.capabilities = owned_list(cfg::kSecurityCapabilities);
  // Without the flag, headers stays an empty optional. With the flag but no entries, it holds an
  // empty container.
  if (cfg::kHasSecurityHeaders) {
    auto& headers = security.headers.emplace();
    for (const auto& [name, value] : cfg::kSecurityHeaders) headers.emplace(name, value);
  }
  return security;
}

pane::BundleSettings make_bundle_settings() {
  pane::BundleSettings bundle;
  bundle.icons = owned_list(cfg::kBundleIcons);
  auto& windows = bundle.windows;
  // Safe to dereference only because the static_assert above proves the lookup succeeds for this
  // constant.
  windows.webview_install_mode = *install_mode(cfg::kWindowsWebviewInstallMode);
  windows.webview_install_silent = cfg::kWindowsWebviewInstallSilent;
  windows.fixed_runtime_path = owned(cfg::kWindowsFixedRuntimePath);
  windows.allow_downgrades = cfg::kWindowsAllowDowngrades;
  windows.tsp = cfg::kWindowsTsp;
  windows.certificate_thumbprint = owned(cfg::kWindowsCertificateThumbprint);
  windows.digest_algorithm = owned(cfg::kWindowsDigestAlgorithm);
  windows.timestamp_url = owned(cfg::kWindowsTimestampUrl);
  return bundle;
}

}  // namespace

pane::AppConfiguration make_app_configuration() {
  pane::AppConfiguration config;
  // Unlike the optional fields, these three are always present and are copied as they stand.
  config.product_name = std::string(cfg::kProductName);
  config.version = std::string(cfg::kVersion);
  config.identifier = std::string(cfg::kIdentifier);
  config.main_executable_name = owned(cfg::kMainExecutableName);
  // The constant is taken as a path without any check that the folder exists.
  config.frontend_folder = std::filesystem::path(cfg::kFrontendFolder);
  config.dev_url = owned(cfg::kDevUrl);
  // windows, tray_icon and plugin_settings stay empty: the generator refuses any other value.
  config.global_script_api = cfg::kGlobalScriptApi;
  config.macos_private_api = cfg::kMacosPrivateApi;
  config.linux_wayland_only = cfg::kLinuxWaylandOnly;
  config.security = make_security_settings();
  config.bundle = make_bundle_settings();
  return config;
}

}  // namespace morvo

/*
 * Pins the constant output of make_app_configuration and make_package_identity: the product's
 * identity texts, a relative frontend folder, boolean switches, settings that must stay unset, and
 * the bundle's icon list and Windows installer settings. Each table row pairs a field's name with
 * the value read from the record, so one loop compares them all and names the field that fails.
 * The package identity test also checks that the version parsed from "1.0.0" keeps empty
 * pre-release and build parts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/app_configuration.h"
#include "context/package_identity.h"
#include "pane/config.h"

namespace morvo {
namespace {

// A text field's name, its value from the record, and the expected text.
struct TextCase {
  const char* field;
  std::string actual;
  std::string expected;
};

struct SwitchCase {
  const char* field;
  bool actual;
  bool expected;
};

// present holds has_value() for optional settings and !empty() for lists, so an empty list counts
// as absent; every row is expected false.
struct AbsentCase {
  const char* field;
  bool present;
};

TEST(AppConfigurationTest, IdentityTextsAndFrontendFolder) {
  const pane::AppConfiguration config = make_app_configuration();
  const std::vector<TextCase> cases = {
      {"product_name", config.product_name, "MorvoPDF"},
      {"version", config.version, "1.0.0"},
      {"identifier", config.identifier, "com.morvo.desktop"},
      {"frontend_folder", config.frontend_folder.string(), "../desktop-shell"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
  // The folder starts with "..", and it must stay a relative path.
  EXPECT_TRUE(config.frontend_folder.is_relative());
}

TEST(AppConfigurationTest, SwitchesAndAbsentSettings) {
  const pane::AppConfiguration config = make_app_configuration();
  const auto& security = config.security;
  const std::vector<SwitchCase> switches = {
      {"global_script_api", config.global_script_api, true},
      {"macos_private_api", config.macos_private_api, false},
      {"linux_wayland_only", config.linux_wayland_only, false},
      {"security.freeze_prototype", security.freeze_prototype, false},
      {"security.dangerous_disable_asset_csp_modification",
       security.dangerous_disable_asset_csp_modification, false},
      {"security.asset_protocol_enabled", security.asset_protocol_enabled, false},
      {"security.pattern is brownfield",
       security.pattern == pane::SecuritySettings::Pattern::brownfield, true},
  };
  for (const auto& c : switches) EXPECT_EQ(c.actual, c.expected) << c.field;

  // Unset means no dev URL, no windows, no tray icon, no plugin settings, no policies, scope,
  // capabilities or headers.
  const std::vector<AbsentCase> absent = {
      {"main_executable_name", config.main_executable_name.has_value()},
      {"dev_url", config.dev_url.has_value()},
      {"windows", !config.windows.empty()},
      {"tray_icon", config.tray_icon.has_value()},
      {"plugin_settings", !config.plugin_settings.empty()},
      {"security.content_security_policy", security.content_security_policy.has_value()},
      {"security.dev_content_security_policy", security.dev_content_security_policy.has_value()},
      {"security.asset_protocol_scope", !security.asset_protocol_scope.empty()},
      {"security.capabilities", !security.capabilities.empty()},
      {"security.headers", security.headers.has_value()},
  };
  for (const auto& c : absent) EXPECT_FALSE(c.present) << c.field;
}

TEST(AppConfigurationTest, BundleSettings) {
  const pane::BundleSettings bundle = make_app_configuration().bundle;
  // Vector equality, so the icons' order counts as well as their names.
  EXPECT_EQ(bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                    "icons/128x128@2x.png", "icons/icon.ico"}));
  const auto& windows = bundle.windows;
  // The Windows installer downloads a bootstrapper, silently, and allows downgrades; tsp is off.
  EXPECT_EQ(windows.webview_install_mode,
            pane::WindowsBundleSettings::WebviewInstallMode::download_bootstrapper);
  EXPECT_TRUE(windows.webview_install_silent);
  EXPECT_TRUE(windows.allow_downgrades);
  EXPECT_FALSE(windows.tsp);
  const std::vector<AbsentCase> absent = {
      {"fixed_runtime_path", windows.fixed_runtime_path.has_value()},
      {"certificate_thumbprint", windows.certificate_thumbprint.has_value()},
      {"digest_algorithm", windows.digest_algorithm.has_value()},
      {"timestamp_url", windows.timestamp_url.has_value()},
  };
  for (const auto& c : absent) EXPECT_FALSE(c.present) << c.field;
}

TEST(PackageIdentityTest, FieldsAroundTheParsedVersion) {
  // The version is parsed from the constant text before the identity is assembled around it.
  const pane::PackageIdentity identity =
      make_package_identity("MorvoPDF", parse_constant_version("1.0.0"));
  const std::vector<TextCase> cases = {
      {"name", identity.name, "MorvoPDF"},
      {"version", identity.version.str(), "1.0.0"},
      {"authors", std::string(identity.authors), "MorvoPDF"},
      {"description", std::string(identity.description), "MorvoPDF桌面客户端"},
      {"package_name", std::string(identity.package_name), "morvo-desktop"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
  // Major 1, minor 0, patch 0 with empty pre-release and build, compared as a value as well as
  // through str().
  EXPECT_EQ(identity.version, (pane::SemanticVersion{1, 0, 0, {}, {}}));
  EXPECT_TRUE(identity.version.pre_release.empty());
  EXPECT_TRUE(identity.version.build.empty());
}

}  // namespace
}  // namespace morvo

// The application's build-time configuration and identity, as the framework reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/result.h"

namespace pane {

/// A Semantic Versioning 2.0.0 version.
struct SemanticVersion {
  // Each numeric part is an unsigned 64-bit value, and all three start at zero, so a default-built
  // version is 0.0.0 with no pre-release or build identifiers.
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  // The dot-separated identifiers after "-" and after "+", in order; an empty vector means that
  // part is absent.
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  /// Parses the full grammar of semver.org 2.0.0 (no leading "v", no leading zeros in numbers).
  static Result<SemanticVersion> parse(std::string_view text);
  std::string str() const;
  // The defaulted comparison checks every member, build identifiers included, so 1.0.0+a and
  // 1.0.0+b compare unequal here.
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> dev_content_security_policy;
  bool freeze_prototype = false;
  bool dangerous_disable_asset_csp_modification = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  enum class Pattern { brownfield, isolation } pattern = Pattern::brownfield;
  std::vector<std::string> capabilities;
  // Kept optional, so an absent header table stays distinct from an empty one.
  std::optional<std::map<std::string, std::string>> headers;
};

struct WindowsBundleSettings {
  enum class WebviewInstallMode {
    download_bootstrapper,
    embed_bootstrapper,
    offline_installer,
    fixed_runtime,
    skip
  };
  // With no setting, the install mode is download_bootstrapper and the install runs silently.
  WebviewInstallMode webview_install_mode = WebviewInstallMode::download_bootstrapper;
  bool webview_install_silent = true;
  std::optional<std::string> fixed_runtime_path;
  bool allow_downgrades = true;
  bool tsp = false;
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> digest_algorithm;
  std::optional<std::string> timestamp_url;
};

struct BundleSettings {
  std::vector<std::string> icons;
  WindowsBundleSettings windows;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_executable_name;
  std::filesystem::path frontend_folder;
  std::optional<std::string> dev_url;
  std::vector<nlohmann::json> windows;
  bool global_script_api = false;
  bool macos_private_api = false;
  bool linux_wayland_only = false;
  SecuritySettings security;
  std::optional<nlohmann::json> tray_icon;
  BundleSettings bundle;
  std::unordered_map<std::string, nlohmann::json> plugin_settings;
};

struct PackageIdentity {
  std::string name;
  SemanticVersion version;
  // These views own no text, so whatever they refer to must outlive the identity.
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

/// A decoded image: rows top to bottom, 4 bytes per pixel (red, green, blue, alpha).
struct IconImage {
  // The span does not own the pixels; it should hold width * height * 4 bytes, for example 96
  // bytes for a 4 x 6 image.
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace pane

// The permission catalogue of the framework's core command groups.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pane {

struct CommandPermission {
  std::optional<std::uint64_t> version;
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
};

struct DefaultPermissionList {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<DefaultPermissionList> default_set;
  std::map<std::string, CommandPermission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

/// Group key ("core", "core:app", ...) to manifest, ordered byte-wise.
using PermissionManifestTable = std::map<std::string, PermissionManifest, std::less<>>;

/// The framework's standard manifests of its core command groups, built anew on each call.
PermissionManifestTable core_permission_manifests();

}  // namespace pane

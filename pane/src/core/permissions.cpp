/*
 * Turns the compiled-in manifest records into owned strings: one manifest per group key, with its
 * permissions keyed by identifier and its default set kept in stored order.
 */
#include "pane/permissions.h"

#include <string>
#include <vector>

#include "permission_data.h"

namespace pane {
namespace {

// Copies each viewed text into its own string, keeping their order.
std::vector<std::string> texts(std::span<const std::string_view> views) {
  return {views.begin(), views.end()};
}

}  // namespace

PermissionManifestTable core_permission_manifests() {
  PermissionManifestTable table;
  for (const detail::ManifestRecord& record : detail::core_manifest_records()) {
    PermissionManifest manifest;
    for (const detail::PermissionRecord& p : record.permissions) {
      CommandPermission permission;
      permission.identifier = std::string(p.identifier);
      permission.allowed_commands = texts(p.allowed_commands);
      permission.denied_commands = texts(p.denied_commands);
      manifest.permissions.emplace(permission.identifier, std::move(permission));
    }
    manifest.default_set = DefaultPermissionList{"default", "", texts(record.default_set)};
    table.emplace(std::string(record.key), std::move(manifest));
  }
  return table;
}

}  // namespace pane

// The core command groups' permission manifests as compiled-in data; the build generates the
// definition from pane/data/core_permissions.json (tools/gen_permissions.py).
#pragma once

#include <span>
#include <string_view>

namespace pane::detail {

struct PermissionRecord {
  std::string_view identifier;
  std::span<const std::string_view> allowed_commands;
  std::span<const std::string_view> denied_commands;
};

struct ManifestRecord {
  std::string_view key;
  /// The default set's entries in their stored order.
  std::span<const std::string_view> default_set;
  /// In byte-wise identifier order: every "allow-" entry before every "deny-" entry.
  std::span<const PermissionRecord> permissions;
};

/// The groups in key order, "core" first.
std::span<const ManifestRecord> core_manifest_records();

}  // namespace pane::detail

/*
 * Checks the permission manifests returned by pane::core_permission_manifests: the group keys and
 * their order, per-group counts, the strict allow/deny pairing of every permission, and the
 * default sets. The table is built once and shared by every test through manifests(), and
 * manifest() looks a group up by key. The tests walk the maps in key order, so ordering claims
 * rest on the map's sorted iteration, while default-set lists are compared in the order in which
 * they are stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/permissions.h"

namespace {

using Strings = std::vector<std::string>;

// The function-local static builds the table on first use and keeps it for the rest of the run, so
// every test reads the same instance without rebuilding it.
const pane::PermissionManifestTable& manifests() {
  static const pane::PermissionManifestTable table = pane::core_permission_manifests();
  return table;
}

// at() throws on an unknown key, so a misspelled group name ends the test with an exception
// instead of reading a default entry.
const pane::PermissionManifest& manifest(const std::string& key) { return manifests().at(key); }

Strings identifiers(const pane::PermissionManifest& m) {
  Strings out;
  for (const auto& [id, permission] : m.permissions) out.push_back(id);
  return out;
}

// "core" sorts before "core:app" because it is a prefix of it; the total is the sum of the
// per-group counts below, 0 + 30 + 8 + 10 + 44 + 16 + 2 + 24 + 36 + 156 = 326.
TEST(PermissionManifestsTest, TenGroupsInByteWiseKeyOrderHolding326Permissions) {
  Strings keys;
  std::size_t total = 0;
  for (const auto& [key, m] : manifests()) {
    keys.push_back(key);
    total += m.permissions.size();
  }
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                           "core:resources", "core:tray", "core:webview", "core:window"}));
  EXPECT_EQ(total, 326u);
}

TEST(PermissionManifestsTest, PermissionCountsPerGroup) {
  const std::vector<std::pair<std::string, std::size_t>> expected{
      {"core", 0},          {"core:app", 30},    {"core:event", 8},     {"core:image", 10},
      {"core:menu", 44},    {"core:path", 16},   {"core:resources", 2}, {"core:tray", 24},
      {"core:webview", 36}, {"core:window", 156}};
  for (const auto& [key, count] : expected) {
    EXPECT_EQ(manifest(key).permissions.size(), count) << key;
  }
}

// In key order every "allow-" identifier comes before every "deny-" one, and "allow-emit" precedes
// "allow-emit-to" because it is a prefix of it.
TEST(PermissionManifestsTest, EventPermissionsIterateAllowsBeforeDenies) {
  EXPECT_EQ(identifiers(manifest("core:event")),
            (Strings{"allow-emit", "allow-emit-to", "allow-listen", "allow-unlisten", "deny-emit",
                     "deny-emit-to", "deny-listen", "deny-unlisten"}));
}

TEST(PermissionManifestsTest, AllowAndDenyNameTheCommandWithItsUnderscores) {
  const auto& allow = manifest("core:app").permissions.at("allow-supports-multiple-windows");
  EXPECT_EQ(allow.identifier, "allow-supports-multiple-windows");
  EXPECT_EQ(allow.allowed_commands, Strings{"supports_multiple_windows"});
  EXPECT_TRUE(allow.denied_commands.empty());

  const auto& deny = manifest("core:event").permissions.at("deny-emit-to");
  EXPECT_TRUE(deny.allowed_commands.empty());
  EXPECT_EQ(deny.denied_commands, Strings{"emit_to"});
}

// Every group obeys the rule: 2n permissions, "allow-x" allowing x alone and "deny-x" denying it,
// and nothing else set on any permission or manifest.
TEST(PermissionManifestsTest, EveryPermissionFollowsTheAllowDenyRule) {
  for (const auto& [key, m] : manifests()) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(m.permission_sets.empty());
    EXPECT_FALSE(m.global_scope_schema.has_value());
    std::size_t allows = 0;
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(p.identifier, id);
      EXPECT_FALSE(p.version || p.description || p.scope_allow || p.scope_deny || p.platforms);
      // Worked case: id "deny-emit-to" names "emit_to"; spelled becomes "emit-to", the text after
      // the first hyphen is "emit-to", and the twin looked up is "allow-emit-to".
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      const Strings& named = allow ? p.allowed_commands : p.denied_commands;
      EXPECT_TRUE((allow ? p.denied_commands : p.allowed_commands).empty());
      ASSERT_EQ(named.size(), 1u);
      std::string spelled = named[0];
      for (char& c : spelled) c = c == '_' ? '-' : c;
      EXPECT_EQ(id.substr(id.find('-') + 1), spelled);
      const std::string twin = (allow ? "deny-" : "allow-") + spelled;
      EXPECT_TRUE(m.permissions.contains(twin)) << twin;
      allows += allow ? 1 : 0;
    }
    // Together with the twin check, equal numbers of allows and denies mean the permissions pair
    // off exactly; "core" passes with zero of each.
    EXPECT_EQ(allows * 2, m.permissions.size());
  }
}

// The default lists are not sorted, so these comparisons catch any reordering of the stored
// entries.
TEST(PermissionManifestsTest, DefaultSetsKeepTheirStoredOrder) {
  const auto& core = manifest("core").default_set;
  ASSERT_TRUE(core.has_value());
  EXPECT_EQ(core->permissions,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(manifest("core:event").default_set->permissions,
            (Strings{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  EXPECT_EQ(manifest("core:webview").default_set->permissions,
            (Strings{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                     "allow-internal-toggle-devtools"}));
}

TEST(PermissionManifestsTest, EveryDefaultSetEntryResolves) {
  std::size_t group_defaults = 0;
  for (const auto& [key, m] : manifests()) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    for (const std::string& entry : m.default_set->permissions) {
      if (key == "core") {
        ASSERT_TRUE(entry.ends_with(":default")) << entry;
        // Strips the ":default" suffix to find the referenced group, e.g. "core:path:default"
        // minus its 8 suffix characters leaves "core:path", which must be a key of the table.
        const std::string group = entry.substr(0, entry.size() - std::string(":default").size());
        ASSERT_TRUE(manifests().contains(group)) << entry;
        EXPECT_TRUE(manifest(group).default_set.has_value()) << entry;
      } else {
        EXPECT_TRUE(m.permissions.contains(entry)) << entry;
        ++group_defaults;
      }
    }
  }
  // 96 commands are granted: these 92 default entries and four window commands besides.
  EXPECT_EQ(group_defaults, 92u);
}

}  // namespace

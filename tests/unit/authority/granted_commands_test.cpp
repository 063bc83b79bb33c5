/*
 * Checks the granted-command table that build_granted_command_table produces from the compiled-in
 * capability, whose keys are "plugin:<group>|<command>" strings, each mapped to a list of shared
 * CommandGrant pointers. The tests compare the table's key order with a hand-written list, check
 * the three grants held under every key and the patterns each grant carries, and check that each
 * grant owns its own compiled patterns. A last test feeds a hand-built CapabilityTexts whose
 * remote pattern cannot be parsed and expects the build to end through pane's fatal path, with a
 * report naming that pattern.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "context/granted_commands.h"
#include "pane/fatal.h"

namespace morvo {
namespace {

using Strings = std::vector<std::string>;

// Prefixes each command with its group the way the table spells its keys, so keys_of("event",
// {"emit"}) yields {"plugin:event|emit"}; the commands keep the order they are given in.
Strings keys_of(const std::string& group, const Strings& commands) {
  Strings keys;
  for (const auto& c : commands) keys.push_back("plugin:" + group + "|" + c);
  return keys;
}

// The granted commands, group by group, in key order.
Strings expected_keys() {
  Strings all;
  // The groups are listed in byte-wise order and each group's commands are sorted, so
  // concatenating the parts in this order gives the fully sorted key list; moving a group or a
  // command breaks the equality checked against the table.
  for (const Strings& part : {
           keys_of("app",
                   {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                    "supports_multiple_windows", "ulmar_version", "version"}),
           keys_of("event", {"emit", "emit_to", "listen", "unlisten"}),
           keys_of("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
           keys_of("menu", {"append",
                            "create_default",
                            "get",
                            "insert",
                            "is_checked",
                            "is_enabled",
                            "items",
                            "new",
                            "popup",
                            "prepend",
                            "remove",
                            "remove_at",
                            "set_accelerator",
                            "set_as_app_menu",
                            "set_as_help_menu_for_nsapp",
                            "set_as_window_menu",
                            "set_as_windows_menu_for_nsapp",
                            "set_checked",
                            "set_enabled",
                            "set_icon",
                            "set_text",
                            "text"}),
           keys_of("path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                            "resolve", "resolve_directory"}),
           keys_of("resources", {"close"}),
           keys_of("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                            "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                            "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
           keys_of("webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                               "webview_size"}),
           keys_of("window", {"activity_name",
                              "available_monitors",
                              "close",
                              "current_monitor",
                              "cursor_position",
                              "get_all_windows",
                              "inner_position",
                              "inner_size",
                              "internal_toggle_maximize",
                              "is_always_on_top",
                              "is_closable",
                              "is_decorated",
                              "is_enabled",
                              "is_focused",
                              "is_fullscreen",
                              "is_maximizable",
                              "is_maximized",
                              "is_minimizable",
                              "is_minimized",
                              "is_resizable",
                              "is_visible",
                              "minimize",
                              "monitor_from_point",
                              "outer_position",
                              "outer_size",
                              "primary_monitor",
                              "scale_factor",
                              "scene_identifier",
                              "start_dragging",
                              "theme",
                              "title",
                              "toggle_maximize"}),
       }) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Turns compiled glob patterns back into their source text, so a grant's window patterns can be
// compared with plain strings.
Strings sources(const std::vector<pane::GlobPattern>& patterns) {
  Strings out;
  for (const auto& p : patterns) out.push_back(p.source());
  return out;
}

// The expected count follows from the group sizes 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 32 = 96.
TEST(GrantedCommandsTest, The96KeysInByteWiseOrder) {
  const pane::GrantedCommandTable table = build_granted_command_table();
  Strings keys;
  // Collects the keys in the table's own iteration order, so the comparison checks both the set of
  // keys and their ordering.
  for (const auto& [key, grants] : table) keys.push_back(key);
  EXPECT_EQ(keys.size(), 96u);
  EXPECT_EQ(keys, expected_keys());
  // The compiled-in list itself is already in the table's order.
  const CapabilityTexts capability = shell_capability();
  EXPECT_EQ(Strings(capability.command_keys.begin(), capability.command_keys.end()), keys);
}

TEST(GrantedCommandsTest, EveryKeyHoldsTheThreeStandardGrants) {
  const pane::GrantedCommandTable table = build_granted_command_table();
  for (const auto& [key, grants] : table) {
    SCOPED_TRACE(key);
    // ASSERT stops this key's checks early, so grants[1] and grants[2] are never read from a
    // shorter list.
    ASSERT_EQ(grants.size(), 3u);
    for (const auto& grant : grants) {
      ASSERT_NE(grant, nullptr);
      EXPECT_FALSE(grant->scope_id.has_value());
      EXPECT_EQ(sources(grant->window_patterns), (Strings{"child-*", "main"}));
      EXPECT_TRUE(grant->webview_patterns.empty());
    }
    // The three grants have a fixed order: the local-pages grant first, then the exact remote
    // host, then the wildcard subdomain host.
    EXPECT_TRUE(std::holds_alternative<pane::LocalOrigin>(grants[0]->caller_origin));
    const auto* www = std::get_if<pane::RemoteOrigin>(&grants[1]->caller_origin);
    const auto* sub = std::get_if<pane::RemoteOrigin>(&grants[2]->caller_origin);
    ASSERT_TRUE(www && sub);
    EXPECT_EQ(www->source, "https://www.morvopdf.com");
    EXPECT_EQ(sub->source, "https://*.morvopdf.com");
    // Both parsed patterns must exist before their components are read; a null pointer here would
    // otherwise be dereferenced.
    ASSERT_TRUE(www->pattern && sub->pattern);
    EXPECT_EQ(www->pattern->components().hostname, "www.morvopdf.com");
    EXPECT_EQ(sub->pattern->components().hostname, "*.morvopdf.com");
  }
}

TEST(GrantedCommandsTest, EveryGrantCompiledItsOwnPatterns) {
  const pane::GrantedCommandTable table = build_granted_command_table();
  // Identity is measured by address: if grants or URL patterns were shared between keys, these
  // sets would shrink below the expected counts.
  std::set<const void*> grants, url_patterns;
  std::size_t globs = 0;
  for (const auto& [key, list] : table) {
    for (const auto& grant : list) {
      grants.insert(grant.get());
      globs += grant->window_patterns.size();
      if (const auto* remote = std::get_if<pane::RemoteOrigin>(&grant->caller_origin)) {
        url_patterns.insert(remote->pattern.get());
      }
    }
  }
  // 96 keys × 3 grants = 288 distinct grants, each with 2 window globs (576), and the two remote
  // grants per key give 96 × 2 = 192 distinct URL patterns.
  EXPECT_EQ(grants.size(), 288u);
  EXPECT_EQ(globs, 576u);
  EXPECT_EQ(url_patterns.size(), 192u);
}

// A regular-expression group lies outside the URL pattern subset, so parsing the single remote
// pattern fails and the table build must not return.
TEST(GrantedCommandsTest, APatternThatFailsToParseIsFatal) {
  const std::string_view keys[] = {"plugin:app|name"};
  const std::string_view windows[] = {"main"};
  const std::string_view remote[] = {"https://(www|api).example.com"};
  const CapabilityTexts broken{.command_keys = keys,
                               .window_patterns = windows,
                               .webview_patterns = {},
                               .local_pages = true,
                               .remote_url_patterns = remote};
  // Standard error is captured before the call so the fatal report can be searched afterwards;
  // GetCapturedStderr must follow even when the call does not finish.
  testing::internal::CaptureStderr();
  const bool finished = pane::catch_fatal([&] { (void)build_granted_command_table(broken); });
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(finished);
  // The report must carry the failed-result message, the offending pattern text and the name of
  // the source file that raised it.
  EXPECT_NE(report.find("called `Result::value()` on an error"), std::string::npos) << report;
  EXPECT_NE(report.find("(www|api)"), std::string::npos) << report;
  EXPECT_NE(report.find("granted_commands.cpp"), std::string::npos) << report;
}

}  // namespace
}  // namespace morvo

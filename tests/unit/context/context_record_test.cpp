/*
 * Checks the pane::AppContext that build_context makes from the embedded asset table:
 * configuration and package identity constants, a borrowed 32x32 window icon, the one page API
 * script, and the asset table stored as given. The command authority must hold ten permission
 * manifests and 96 granted commands with none denied. context_thread_body is also run on a named
 * thread with the context stack size, and the record it returns must come back through join
 * intact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/build_context.h"
#include "context/default_window_icon.h"
#include "lib/assets/embedded_assets.h"
#include "lib/run.h"
#include "pane/context.h"
#include "pane/thread.h"

namespace morvo {
namespace {

TEST(BuildContextTest, IdentityAndConfigurationCarryTheConstants) {
  const pane::AppContext context = build_context(build_embedded_asset_table());
  EXPECT_EQ(context.configuration.product_name, "MorvoPDF");
  EXPECT_EQ(context.configuration.identifier, "com.morvo.desktop");
  EXPECT_EQ(context.configuration.version, "1.0.0");
  // The configuration declares no windows.
  EXPECT_TRUE(context.configuration.windows.empty());
  EXPECT_EQ(context.package_identity.name, "MorvoPDF");
  EXPECT_EQ(context.package_identity.version, (pane::SemanticVersion{1, 0, 0, {}, {}}));
  EXPECT_EQ(context.package_identity.description, "MorvoPDF桌面客户端");
}

TEST(BuildContextTest, IconsAndPageScripts) {
  const pane::AppContext context = build_context(build_embedded_asset_table());
  EXPECT_FALSE(context.app_icon.has_value());
  ASSERT_TRUE(context.default_window_icon.has_value());
  const pane::IconImage& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels at 4 bytes each gives 4096 RGBA bytes.
  EXPECT_EQ(icon.rgba.size(), 4096u);
  // Borrowed static pixels: every context points at the same bytes.
  EXPECT_EQ(icon.rgba.data(), default_window_icon().rgba.data());

  ASSERT_EQ(context.global_api_scripts.size(), 1u);
  // Exactly one global script, equal to pane::page_api_script() and not empty.
  EXPECT_EQ(context.global_api_scripts[0], pane::page_api_script());
  EXPECT_FALSE(context.global_api_scripts[0].empty());
}

TEST(BuildContextTest, AssetsFieldHoldsTheTablePassedIn) {
  const EmbeddedAssetTable passed = build_embedded_asset_table();
  // Looked up before building, to compare with what the context's table returns.
  const auto expected_page = passed.find_asset("/index.html");
  ASSERT_TRUE(expected_page.has_value());

  const pane::AppContext context = build_context(passed);
  ASSERT_NE(context.assets, nullptr);
  // The stored table must still be an EmbeddedAssetTable, not some other implementation.
  ASSERT_NE(dynamic_cast<const EmbeddedAssetTable*>(context.assets.get()), nullptr);
  EXPECT_EQ(context.assets->find_asset("/index.html"), expected_page);
  const auto listed = context.assets->list_assets();
  // The table lists one asset, /index.html.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "/index.html");
  // The stored bytes are the same static data, not a re-encoded copy.
  EXPECT_EQ(listed[0].second.data(), passed.list_assets()[0].second.data());
}

TEST(BuildContextTest, AuthorityFromTenManifestsAnd96GrantedCommands) {
  const pane::AppContext context = build_context(build_embedded_asset_table());
  ASSERT_NE(context.command_authority, nullptr);
  const pane::CommandAuthority& authority = *context.command_authority;
  std::vector<std::string> groups;
  // Manifest keys are collected in iteration order; the expected list is in sorted order.
  for (const auto& [key, manifest] : authority.permission_manifests()) groups.push_back(key);
  EXPECT_EQ(groups, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                              "core:menu", "core:path", "core:resources",
                                              "core:tray", "core:webview", "core:window"}));
  // 96 granted commands, none denied, and no application permissions present.
  EXPECT_EQ(authority.granted_commands().size(), 96u);
  EXPECT_TRUE(authority.denied_commands().empty());
  EXPECT_FALSE(authority.app_permissions_present());
}

TEST(BuildContextTest, ContextThreadBodyGivesTheRecordOnAnEightMiBThread) {
  // The lambda owns its copy of the table; mutable lets it move that copy into
  // context_thread_body.
  auto thread =
      pane::spawn_named_thread<pane::AppContext>(kContextThreadName, kContextThreadStackSize,
                                                 [assets = build_embedded_asset_table()]() mutable {
                                                   return context_thread_body(std::move(assets));
                                                 });
  ASSERT_TRUE(thread.ok()) << thread.error().message;
  // join is called on the moved thread handle and yields an optional record.
  auto context = std::move(thread.value()).join();
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->package_identity.version.str(), "1.0.0");
  ASSERT_NE(context->assets, nullptr);
  EXPECT_TRUE(context->assets->find_asset("/index.html").has_value());
}

}  // namespace
}  // namespace morvo

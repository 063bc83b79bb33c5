// The matching rule on small hand-made tables: denials, label patterns, origins, order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pane/authority.h"

namespace {

using Kind = pane::AccessDecision::Kind;
using GrantPtr = std::shared_ptr<const pane::CommandGrant>;

// Compiles each label text into a pattern for a grant's window or webview list.
std::vector<pane::GlobPattern> globs(std::vector<std::string> texts) {
  std::vector<pane::GlobPattern> out;
  for (const auto& t : texts) out.push_back(pane::GlobPattern::compile(t).value());
  return out;
}

// A grant with the given window and webview patterns. Its origin is local unless a remote text is
// given; that text then serves as the origin's source and, parsed, as its URL pattern.
GrantPtr grant(std::vector<std::string> windows, std::vector<std::string> webviews,
               std::optional<std::string> remote = std::nullopt) {
  pane::CallerOrigin origin = pane::LocalOrigin{};
  if (remote) {
    origin = pane::RemoteOrigin{*remote, std::make_shared<const pane::UrlPattern>(
                                             pane::UrlPattern::parse(*remote).value())};
  }
  return std::make_shared<const pane::CommandGrant>(pane::CommandGrant{
      std::nullopt, globs(std::move(windows)), globs(std::move(webviews)), std::move(origin)});
}

// The parse result is dereferenced without a check, so only parseable URLs are passed here.
pane::Caller at(const std::string& url) { return pane::classify_caller(*pane::Url::parse(url)); }

const pane::Caller kLocal = at("pane://localhost/");
const pane::Caller kSite = at("https://site.test/page");

// A grant matches when any window pattern matches the window label or any webview pattern matches
// the webview label. Matches come back in table order; with none, the result has no value rather
// than an empty list.
TEST(FindMatchingGrantsTest, WebviewPatternsOrWindowPatterns) {
  const GrantPtr by_window = grant({"main"}, {});
  const GrantPtr by_webview = grant({}, {"panel-*"});
  // Arguments: permission manifests, granted commands, denied commands, and whether application
  // commands need grants.
  const pane::CommandAuthority authority({}, {{"cmd", {by_window, by_webview}}}, {}, false);

  auto both = authority.find_matching_grants("cmd", "main", "panel-1", kLocal);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(*both, (std::vector<GrantPtr>{by_window, by_webview}));
  EXPECT_EQ(authority.find_matching_grants("cmd", "main", "other", kLocal),
            (std::vector<GrantPtr>{by_window}));
  EXPECT_EQ(authority.find_matching_grants("cmd", "other", "panel-x", kLocal),
            (std::vector<GrantPtr>{by_webview}));
  EXPECT_FALSE(authority.find_matching_grants("cmd", "other", "other", kLocal).has_value());
}

// A local grant matches only local callers, and a remote grant only pages its pattern accepts. A
// page at another host, or an unknown command, finds nothing.
TEST(FindMatchingGrantsTest, OriginsMatchTheirOwnKindOfCaller) {
  const GrantPtr local = grant({"*"}, {});
  const GrantPtr remote = grant({"*"}, {}, "https://site.test");
  const pane::CommandAuthority authority({}, {{"cmd", {local, remote}}}, {}, false);

  EXPECT_EQ(authority.find_matching_grants("cmd", "w", "w", kLocal),
            (std::vector<GrantPtr>{local}));
  EXPECT_EQ(authority.find_matching_grants("cmd", "w", "w", kSite),
            (std::vector<GrantPtr>{remote}));
  EXPECT_FALSE(
      authority.find_matching_grants("cmd", "w", "w", at("https://other.test/")).has_value());
  EXPECT_FALSE(authority.find_matching_grants("absent", "w", "w", kLocal).has_value());
}

TEST(FindMatchingGrantsTest, AMatchingDenialWinsOverEveryGrant) {
  const GrantPtr allowed = grant({"*"}, {}, "https://*.test");
  const GrantPtr denied = grant({"main"}, {}, "https://site.test");
  // The denial covers "main" on site.test only, while the allowed grant covers any window on any
  // ".test" host.
  const pane::CommandAuthority authority({}, {{"plugin:g|cmd", {allowed}}},
                                         {{"plugin:g|cmd", {denied}}}, false);

  // Both grants match this call and the denial removes the whole result, so the access check
  // refuses.
  EXPECT_FALSE(authority.find_matching_grants("plugin:g|cmd", "main", "main", kSite).has_value());
  EXPECT_EQ(pane::check_access(authority, "plugin:g|cmd", "main", "main", kSite).kind,
            Kind::refused);
  // The denial is for "main" on site.test only.
  EXPECT_TRUE(authority.find_matching_grants("plugin:g|cmd", "child", "child", kSite).has_value());
  // A page on another ".test" host misses the denial and is served by the wildcard grant.
  EXPECT_TRUE(authority.find_matching_grants("plugin:g|cmd", "main", "main", at("https://b.test/"))
                  .has_value());
}

TEST(FindMatchingGrantsTest, ApplicationPermissionsMakeLocalApplicationCommandsNeedAGrant) {
  const GrantPtr local = grant({"main"}, {});
  // The last argument, set to true, makes local application commands need a matching grant.
  const pane::CommandAuthority with_app_permissions({}, {{"app_cmd", {local}}}, {}, true);

  // The call passes as an application command and carries the grant that let it through. "child"
  // matches no pattern and "other_cmd" has no grants, so both are refused.
  const auto granted = pane::check_access(with_app_permissions, "app_cmd", "main", "main", kLocal);
  EXPECT_EQ(granted.kind, Kind::app_command);
  EXPECT_EQ(granted.grants, (std::vector<GrantPtr>{local}));
  EXPECT_EQ(pane::check_access(with_app_permissions, "app_cmd", "child", "child", kLocal).kind,
            Kind::refused);
  EXPECT_EQ(pane::check_access(with_app_permissions, "other_cmd", "main", "main", kLocal).kind,
            Kind::refused);

  // A remote page may call an application command only through a grant.
  const GrantPtr remote = grant({"main"}, {}, "https://site.test");
  // With the flag off, the remote page still passes because the table grants it this application
  // command.
  const pane::CommandAuthority remote_granted({}, {{"app_cmd", {remote}}}, {}, false);
  EXPECT_EQ(pane::check_access(remote_granted, "app_cmd", "main", "main", kSite).kind,
            Kind::app_command);
}

}  // namespace

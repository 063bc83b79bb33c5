// The bridge's access rule against the build's real authority.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "context/granted_commands.h"
#include "pane/authority.h"

namespace morvo {
namespace {

using Kind = pane::AccessDecision::Kind;

// A page on the service's own host; the remote grants checked below are written for this host and
// its subdomains.
constexpr const char* kServicePage = "https://www.morvopdf.com/";
// A page served through the framework's own scheme, which classify_caller treats as local.
constexpr const char* kLocalPage = "pane://localhost/index.html";

// One authority shared by every test, built on first use from the core permission manifests and
// the build's granted-command table, with an empty denial table and application permissions off.
// The object is never deleted, so it stays valid through static destruction.
const pane::CommandAuthority& authority() {
  static const auto* built = new pane::CommandAuthority(pane::core_permission_manifests(),
                                                        build_granted_command_table(), {}, false);
  return *built;
}

// Parses the page URL and classifies it. EXPECT_TRUE lets the test go on after a bad URL; the
// default Caller then carries no page URL, which matches no remote grant.
pane::Caller caller_at(const std::string& url) {
  auto parsed = pane::Url::parse(url);
  EXPECT_TRUE(parsed.has_value()) << url;
  return parsed ? pane::classify_caller(*parsed) : pane::Caller{};
}

// One check: the page URL, a label used as both the window and the webview label, the command name
// and the decision kind expected.
struct AccessCase {
  std::string page;
  std::string window;
  std::string command;
  Kind expected;
};

// gtest prints parameters through this, so a failing case reads as command, page and window label.
void PrintTo(const AccessCase& c, std::ostream* os) {
  *os << c.command << " from " << c.page << " in '" << c.window << "'";
}

class AccessCheckTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessCheckTest, Decision) {
  const AccessCase& c = GetParam();
  // The same label goes in as the window and the webview label, so a grant matched by either of
  // its pattern lists counts.
  const pane::AccessDecision decision =
      pane::check_access(authority(), c.command, c.window, c.window, caller_at(c.page));
  EXPECT_EQ(decision.kind, c.expected);
  // A refusal never carries grants, whatever the cause.
  if (decision.kind == Kind::refused) {
    EXPECT_TRUE(decision.grants.empty());
  }
}

// Pages anywhere on the service's host or its subdomains, with any path, query or fragment, reach
// granted plugin commands from "main" and "child-" windows.
INSTANTIATE_TEST_SUITE_P(
    ServicePages, AccessCheckTest,
    ::testing::Values(
        AccessCase{"https://www.morvopdf.com/any/path?q=1&r=2#frag", "main",
                   "plugin:window|toggle_maximize", Kind::group_command},
        AccessCase{"https://docs.morvopdf.com/x", "child-1", "plugin:path|join",
                   Kind::group_command},
        AccessCase{"https://a.b.morvopdf.com/x?y#z", "child-42", "plugin:path|join",
                   Kind::group_command},
        // The drag-region script's two commands.
        AccessCase{kServicePage, "main", "plugin:window|start_dragging", Kind::group_command},
        AccessCase{kServicePage, "main", "plugin:window|internal_toggle_maximize",
                   Kind::group_command},
        AccessCase{kServicePage, "child-3", "plugin:app|version", Kind::group_command},
        AccessCase{kServicePage, "main", "plugin:window|close", Kind::group_command},
        AccessCase{kServicePage, "main", "plugin:tray|new", Kind::group_command},
        // The framework's channel needs no grant.
        AccessCase{kServicePage, "main", "plugin:__channel__|fetch", Kind::group_command}));

// Each origin differs from the service's in scheme, port or host: the bare parent host, "http", a
// non-default port, and hosts that only contain the service's name or carry it in userinfo or the
// query. All of these are refused. Under the framework's scheme only the exact lower-case
// "localhost" is local, so an upper-case host there is refused, while an upper-case https host is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    RefusedOrigins, AccessCheckTest,
    ::testing::Values(
        AccessCase{"https://morvopdf.com/", "main", "plugin:path|join", Kind::refused},
        AccessCase{"http://www.morvopdf.com/", "main", "plugin:window|toggle_maximize",
                   Kind::refused},
        AccessCase{"http://a.morvopdf.com/", "child-1", "plugin:path|join", Kind::refused},
        AccessCase{"https://www.morvopdf.com:8443/", "main", "plugin:app|name", Kind::refused},
        AccessCase{"https://www.morvopdf.com.evil.test/", "main", "plugin:app|name", Kind::refused},
        AccessCase{"https://www.morvopdf.com@evil.test/", "main", "plugin:app|name", Kind::refused},
        AccessCase{"https://evilmorvopdf.com/", "main", "plugin:app|name", Kind::refused},
        AccessCase{"https://evil.test/?u=https://www.morvopdf.com/", "main", "plugin:app|name",
                   Kind::refused},
        // The URL parser lower-cases scheme and host, so this is the service's own page.
        AccessCase{"HTTPS://WWW.MORVOPDF.COM/", "main", "plugin:app|name", Kind::group_command},
        // Only the framework's own page protocol is local.
        AccessCase{"http://localhost/", "main", "window_control", Kind::refused},
        AccessCase{"https://pane.localhost/", "main", "window_control", Kind::refused},
        AccessCase{"pane://localhost.evil.test/", "main", "window_control", Kind::refused},
        AccessCase{"pane://LOCALHOST/", "main", "window_control", Kind::refused}));

// Commands with no grant for the caller are refused from both kinds of page. Names are compared
// exactly, so a trailing space or a capital letter gives a name with no grant.
INSTANTIATE_TEST_SUITE_P(
    UngrantedCommands, AccessCheckTest,
    ::testing::Values(
        AccessCase{kServicePage, "main", "plugin:window|maximize", Kind::refused},
        AccessCase{kServicePage, "child-1", "plugin:window|set_title", Kind::refused},
        AccessCase{kServicePage, "main", "plugin:webview|create_webview", Kind::refused},
        AccessCase{kLocalPage, "main", "plugin:window|maximize", Kind::refused},
        AccessCase{kLocalPage, "child-1", "plugin:window|set_title", Kind::refused},
        AccessCase{kLocalPage, "main", "plugin:webview|create_webview", Kind::refused},
        AccessCase{kLocalPage, "main", "plugin:nope|nothing", Kind::refused},
        AccessCase{kServicePage, "main", "plugin:window|toggle_maximize ", Kind::refused},
        AccessCase{kServicePage, "main", "plugin:Window|toggle_maximize", Kind::refused}));

// Window labels are matched case-sensitively against the grants' label patterns. "child-" passes,
// so the part after the dash may be empty, while "child1", "settings" and an empty label match
// nothing.
INSTANTIATE_TEST_SUITE_P(
    WindowLabels, AccessCheckTest,
    ::testing::Values(AccessCase{kServicePage, "child-", "plugin:path|join", Kind::group_command},
                      AccessCase{kServicePage, "Main", "plugin:path|join", Kind::refused},
                      AccessCase{kServicePage, "MAIN", "plugin:path|join", Kind::refused},
                      AccessCase{kServicePage, "child1", "plugin:path|join", Kind::refused},
                      AccessCase{kServicePage, "settings", "plugin:path|join", Kind::refused},
                      AccessCase{kServicePage, "", "plugin:path|join", Kind::refused},
                      AccessCase{kLocalPage, "Main", "plugin:path|join", Kind::refused}));

// Names without a "plugin:" group act as application commands. With application permissions off, a
// local page passes in any window, even with an unknown name, and a remote page without a grant is
// refused. Plugin commands from the local page still go through grants.
INSTANTIATE_TEST_SUITE_P(
    ApplicationCommands, AccessCheckTest,
    ::testing::Values(
        AccessCase{kServicePage, "main", "window_control", Kind::refused},
        AccessCase{"https://docs.morvopdf.com/", "child-1", "window_control", Kind::refused},
        AccessCase{kLocalPage, "main", "window_control", Kind::app_command},
        AccessCase{kLocalPage, "child-2", "window_control", Kind::app_command},
        // Local pages pass the check in any window; labels only matter for grants.
        AccessCase{kLocalPage, "Main", "window_control", Kind::app_command},
        AccessCase{kLocalPage, "main", "no_such_command", Kind::app_command},
        AccessCase{kServicePage, "main", "no_such_command", Kind::refused},
        AccessCase{kLocalPage, "main", "plugin:app|name", Kind::group_command},
        AccessCase{kLocalPage, "child-9", "plugin:window|close", Kind::group_command}));

TEST(AccessCheckGrantsTest, AcceptedCallsCarryTheMatchingGrantsInStoredOrder) {
  // The service's own host also matches the subdomain pattern.
  const auto service = pane::check_access(authority(), "plugin:window|toggle_maximize", "main",
                                          "main", caller_at(kServicePage));
  // The service's host matches both the exact-host grant and the subdomain grant, so two grants
  // come back.
  ASSERT_EQ(service.grants.size(), 2u);
  // Order follows the table: the exact host first, then the wildcard pattern.
  EXPECT_EQ(std::get<pane::RemoteOrigin>(service.grants[0]->caller_origin).source,
            "https://www.morvopdf.com");
  EXPECT_EQ(std::get<pane::RemoteOrigin>(service.grants[1]->caller_origin).source,
            "https://*.morvopdf.com");
  // They are the table's own grants, not copies.
  const auto& stored = authority().granted_commands().at("plugin:window|toggle_maximize");
  // Pointer equality shows the decision holds shared pointers to the stored grants. Stored entry 0
  // is not returned, so it does not match this caller.
  EXPECT_EQ(service.grants[0], stored[1]);
  EXPECT_EQ(service.grants[1], stored[2]);

  // A subdomain page matches only the wildcard grant, the third stored entry for this command.
  const auto subdomain = pane::check_access(authority(), "plugin:path|join", "child-1", "child-1",
                                            caller_at("https://docs.morvopdf.com/"));
  ASSERT_EQ(subdomain.grants.size(), 1u);
  EXPECT_EQ(subdomain.grants[0], authority().granted_commands().at("plugin:path|join")[2]);

  // The local page gets its single grant, whose origin is the local kind.
  const auto local =
      pane::check_access(authority(), "plugin:path|join", "main", "main", caller_at(kLocalPage));
  ASSERT_EQ(local.grants.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<pane::LocalOrigin>(local.grants[0]->caller_origin));

  // With application permissions off, an application command passes without any grant.
  const auto app =
      pane::check_access(authority(), "window_control", "main", "main", caller_at(kLocalPage));
  EXPECT_TRUE(app.grants.empty());
}

// A Caller with no page URL counts as neither local nor remote, so both plugin and application
// commands are refused.
TEST(AccessCheckGrantsTest, ACallerWithoutAPageUrlMatchesNoRemoteGrant) {
  const pane::Caller unknown{};
  EXPECT_EQ(pane::check_access(authority(), "plugin:app|name", "main", "main", unknown).kind,
            Kind::refused);
  EXPECT_EQ(pane::check_access(authority(), "window_control", "main", "main", unknown).kind,
            Kind::refused);
}

// Hosts the standard refuses make no URL, so the bridge hands on a caller without one: the
// service's grants never reach a page that only looks like one of its subdomains.
TEST(AccessCheckGrantsTest, PagesAtHostsTheStandardRefusesAreRefused) {
  // Each host holds characters the URL standard rejects, so parsing fails and only the default
  // Caller reaches the check.
  for (const char* page :
       {"https://a\u00A0b.morvopdf.com/", "https://\uFDD0.morvopdf.com/",
        "https://\uFF05\uFF14\uFF11.morvopdf.com/", "https://a%2Fb.morvopdf.com/"}) {
    const auto parsed = pane::Url::parse(page);
    EXPECT_FALSE(parsed.has_value()) << page;
    // Same fallback as caller_at, but without its EXPECT_TRUE, since a parse failure is the
    // expected outcome here.
    const pane::Caller caller = parsed ? pane::classify_caller(*parsed) : pane::Caller{};
    EXPECT_EQ(pane::check_access(authority(), "plugin:app|name", "main", "main", caller).kind,
              Kind::refused)
        << page;
  }
  // The same subdomain written in a form the standard maps is the service's.
  EXPECT_EQ(pane::check_access(authority(), "plugin:app|name", "main", "main",
                               caller_at("https://\uFF37\uFF37\uFF37.morvopdf.com/"))
                .kind,
            Kind::group_command);
}

}  // namespace
}  // namespace morvo

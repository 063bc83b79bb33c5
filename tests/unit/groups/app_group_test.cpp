/*
 * Exercises the app command group through GroupHarness. Identity queries resolve to fixed values
 * under a fake platform, and two commands go unhandled. Listeners are kept per web view label,
 * deduplicated, removed with their web view and capped per web view. Bad listener arguments are
 * rejected naming both the argument and the command. detect_bundle_type is also tested directly
 * against package list files in a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "core/groups/bundle_type.h"
#include "fake_platform.h"
#include "group_harness.h"
#include "pane/context.h"

namespace pane::testing {
namespace {

class AppGroupTest : public ::testing::Test {
 protected:
  // Each test gets a fresh harness, so listeners never carry over between tests.
  GroupHarness harness_;
};

TEST_F(AppGroupTest, AnswersTheApplicationsIdentity) {
  morvo::testing::FakePlatform fake;
  fake.exe = "/opt/morvo/morvopdf";  // not installed by a package manager
  // The fake platform is installed only while scoped lives, so the app commands below see the fake
  // executable path.
  ScopedPlatform scoped(fake);
  struct Case {
    const char* command;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {"app|name", "MorvoPDF"},
      {"app|version", "1.0.0"},
      {"app|identifier", "com.morvo.desktop"},
      {"app|ulmar_version", std::string(framework_version())},
      {"app|bundle_type", nullptr},
      {"app|supports_multiple_windows", true},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Resolved(harness_.call(c.command, nlohmann::json::object()), c.expected))
        << c.command;
  }
  // handled false means the group does not answer these commands at all, unlike a rejection.
  EXPECT_FALSE(harness_.call("app|app_hide", nlohmann::json::object()).handled);
  EXPECT_FALSE(harness_.call("app|set_app_theme", nlohmann::json::object()).handled);
}

TEST(BundleTypeTest, DebWhenDpkgListsTheProgramBelowUsr) {
  morvo::testing::TempDir info;
  {
    std::ofstream list(info / "morvopdf.list");
    list << "/.\n/usr\n/usr/bin\n/usr/bin/morvopdf\n/usr/share/doc/morvopdf\n";
    std::ofstream other(info / "other.list");
    other << "/usr/bin/other\n/opt/morvopdf\n";
  }
  struct Case {
    std::optional<std::filesystem::path> exe;
    const char* package;
    std::optional<std::string> expected;
  };
  // Only "deb" is returned when the named package's .list file holds the exact executable path and
  // that path lies below /usr. A missing executable, an unlisted path, an empty name or a name
  // with path parts all give nullopt.
  const Case cases[] = {
      {"/usr/bin/morvopdf", "morvopdf", "deb"},
      {"/usr/bin/morvopdf-old", "morvopdf", std::nullopt},  // not in the list
      {"/usr/bin/morvopdf", "absent", std::nullopt},        // no such package
      {"/opt/morvopdf", "other", std::nullopt},             // listed, but not below /usr
      {std::nullopt, "morvopdf", std::nullopt},
      {"/usr/bin/morvopdf", "../groups/morvopdf", std::nullopt},  // not a package name
      {"/usr/bin/morvopdf", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::detect_bundle_type(c.exe, c.package, info.path()), c.expected)
        << (c.exe ? c.exe->string() : "(no exe)") << " " << c.package;
  }
}

TEST_F(AppGroupTest, ListenersAreKeptPerWebView) {
  const nlohmann::json listener = {{"event", "back-button"}, {"handler", 7}};
  // Calls without a label go to the harness's default web view.
  EXPECT_TRUE(Resolved(harness_.call("app|register_listener", listener), nullptr));
  // Another web view cannot remove it.
  EXPECT_TRUE(Rejected(harness_.call("app|remove_listener", listener, "child-1"),
                       "no listener for `back-button` with handler 7"));
  // Registering it again keeps one.
  EXPECT_TRUE(Resolved(harness_.call("app|register_listener", listener), nullptr));
  // The second registration left a single entry, so one removal clears it and the next one fails.
  EXPECT_TRUE(Resolved(harness_.call("app|remove_listener", listener), nullptr));
  EXPECT_TRUE(Rejected(harness_.call("app|remove_listener", listener), "no listener"));
  // Event and handler both name the listener.
  EXPECT_TRUE(Resolved(harness_.call("app|register_listener", listener), nullptr));
  EXPECT_TRUE(
      Rejected(harness_.call("app|remove_listener", {{"event", "back-button"}, {"handler", 8}}),
               "no listener"));
  EXPECT_TRUE(Rejected(harness_.call("app|remove_listener", {{"event", "other"}, {"handler", 7}}),
                       "no listener"));
}

TEST_F(AppGroupTest, ListenersGoWithTheirWebView) {
  const nlohmann::json listener = {{"event", "back-button"}, {"handler", 1}};
  EXPECT_TRUE(Resolved(harness_.call("app|register_listener", listener, "child-1"), nullptr));
  // Destroying the window drops its listeners; reopening the label in the next line gives a web
  // view with none.
  harness_.runtime().destroy_window("child-1");
  harness_.open("child-1");  // a new web view under the old label starts with none
  EXPECT_TRUE(Rejected(harness_.call("app|remove_listener", listener, "child-1"), "no listener"));
}

TEST_F(AppGroupTest, AWebViewKeepsABoundedNumberOfListeners) {
  // Handlers 0 to 1023 make 1024 listeners, the most one web view takes; the 1025th is rejected.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_TRUE(Resolved(harness_.call("app|register_listener", {{"event", "e"}, {"handler", i}}),
                         nullptr));
  }
  EXPECT_TRUE(Rejected(harness_.call("app|register_listener", {{"event", "e"}, {"handler", 1024}}),
                       "too many application listeners"));
  // Other web views are not affected.
  EXPECT_TRUE(
      Resolved(harness_.call("app|register_listener", {{"event", "e"}, {"handler", 0}}, "child-1"),
               nullptr));
}

TEST_F(AppGroupTest, BadListenerArgumentsNameArgumentAndCommand) {
  struct Case {
    nlohmann::json args;
    const char* key;
  };
  // event must be a non-empty string without spaces and at most 256 characters; handler must be a
  // non-negative integer, not a numeric string.
  const Case cases[] = {
      {{{"handler", 1}}, "event"},
      {{{"event", 1}, {"handler", 1}}, "event"},
      {{{"event", ""}, {"handler", 1}}, "event"},
      {{{"event", "has space"}, {"handler", 1}}, "event"},
      {{{"event", std::string(257, 'e')}, {"handler", 1}}, "event"},
      {{{"event", "e"}}, "handler"},
      {{{"event", "e"}, {"handler", -1}}, "handler"},
      {{{"event", "e"}, {"handler", "1"}}, "handler"},
  };
  // Both commands validate their arguments the same way, so every case runs against each.
  for (const char* command : {"app|register_listener", "app|remove_listener"}) {
    for (const auto& c : cases) {
      // The dump is cut to 60 characters so the 257-character event does not flood the failure
      // message.
      EXPECT_TRUE(RejectedArgument(harness_.call(command, c.args), c.key, command))
          << command << " " << c.args.dump().substr(0, 60);
    }
  }
}

}  // namespace
}  // namespace pane::testing

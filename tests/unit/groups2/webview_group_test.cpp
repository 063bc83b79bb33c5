/*
 * Checks the webview command group: each command answers about the web view named as the caller. A
 * web view whose window is gone gets no resolved answer, and an unknown command is not handled at
 * all.
 */
#include <gtest/gtest.h>

#include "group_harness.h"

namespace pane::testing {
namespace {

using nlohmann::json;

TEST(WebviewGroup, CommandsAnswerFromTheCallingWebView) {
  GroupHarness harness;
  MockWindow* w = harness.runtime().window("child-1");
  // Only child-1's web view is moved to y 32 and resized to 1024 by 736. Main keeps the 800 by 600
  // the rows expect.
  w->webview = {0, 32, 1024, 736};
  struct Row {
    const char* command;
    const char* webview;
    json answer;
  };
  // get_all_webviews lists every web view with its window label, whoever calls it.
  const Row rows[] = {
      {"get_all_webviews",
       "main",
       {{{"label", "main"}, {"window_label", "main"}},
        {{"label", "child-1"}, {"window_label", "child-1"}}}},
      {"webview_position", "child-1", {{"x", 0}, {"y", 32}}},
      {"webview_size", "child-1", {{"width", 1024}, {"height", 736}}},
      {"webview_size", "main", {{"width", 800}, {"height", 600}}},
      {"internal_toggle_devtools", "child-1", nullptr},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(
        Resolved(harness.call(std::string("webview|") + row.command, json::object(), row.webview),
                 row.answer))
        << row.command;
  }
  // The toggle reached only child-1's devtools, and a second toggle closes them again.
  EXPECT_TRUE(w->devtools_open);
  EXPECT_FALSE(harness.runtime().window("main")->devtools_open);
  EXPECT_TRUE(harness.call("webview|internal_toggle_devtools", json::object(), "child-1").resolved);
  EXPECT_FALSE(w->devtools_open);
}

TEST(WebviewGroup, AGoneWebViewIsRefusedAndUnknownCommandsAreNotFound) {
  GroupHarness harness;
  harness.runtime().destroy_window("child-1");
  EXPECT_FALSE(harness.call("webview|webview_size", json::object(), "child-1").resolved);
  EXPECT_FALSE(
      harness.call("webview|internal_toggle_devtools", json::object(), "child-1").resolved);
  // handled is false for a command the group does not know, unlike the refusals above, where the
  // command is handled but not resolved.
  EXPECT_FALSE(harness.call("webview|reparent", json::object()).handled);
}

}  // namespace
}  // namespace pane::testing

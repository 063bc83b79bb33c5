// What reaches pages from the host, and what a page's document takes with it when it goes.
#include <gtest/gtest.h>

#include "group_harness.h"
#include "pane/events.h"

namespace pane::testing {
namespace {

using nlohmann::json;

class PageEventsTest : public ::testing::Test {
 protected:
  void listen(const char* webview, const char* event, int handler) {
    ASSERT_TRUE(
        harness_.call("event|listen", {{"event", event}, {"handler", handler}}, webview).resolved);
  }

  GroupHarness harness_;
};

TEST_F(PageEventsTest, ANewDocumentStartsWithoutTheOldOnesListeners) {
  listen("main", "pane://close-requested", 1);
  listen("main", "saved", 2);
  listen("child-1", "saved", 3);
  harness_.runtime().replace_document("main");

  ASSERT_TRUE(emit(harness_.handle(), "saved", 1));
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  EXPECT_EQ(harness_.runtime().deliveries[0].label, "child-1");
  // The page that listened is gone, so it no longer holds its window open.
  EXPECT_FALSE(emit_close_requested(harness_.handle(), "main"));
}

TEST_F(PageEventsTest, HostEventsReachPagesAsAsciiJson) {
  listen("main", "renamed", 4);
  ASSERT_TRUE(emit_to(harness_.handle(), "main", "renamed", {{"name", "Überblick ✓.pdf"}}));
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  // The mock refuses any text that is not ASCII, so arriving is the check; the payload is whole.
  EXPECT_EQ(harness_.runtime().deliveries[0].message["payload"]["name"], "Überblick ✓.pdf");
}

TEST_F(PageEventsTest, ThePageCanPreventACloseRequestedByTheWindowCommand) {
  listen("main", "pane://close-requested", 5);
  ASSERT_TRUE(harness_.call("window|close", json::object()).resolved);
  harness_.runtime().run_pending();
  EXPECT_TRUE(harness_.runtime().has_window("main"));
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  EXPECT_EQ(harness_.runtime().deliveries[0].message["event"], "pane://close-requested");
}

}  // namespace
}  // namespace pane::testing

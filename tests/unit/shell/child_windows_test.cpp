/*
 * Drives the new-window handler through a mock runtime. The fixture creates a main window whose
 * handler forwards every pop-up request to handle_new_window_request. Each test then asks the
 * runtime for a new window and inspects the decision and the resulting window. Child labels come
 * from a process-wide counter, so tests read its value first and derive the expected labels from
 * it rather than assuming a start at one. Children start on about:blank, take the requested
 * address as their title, follow later page titles, cannot open pop-ups and close through the
 * window-control address.
 */
#include "lib/child_windows.h"

#include <gtest/gtest.h>

#include "lib/setup_app.h"
#include "lib/titlebar_script.h"
#include "pane/testing/mock_runtime.h"

namespace morvo {
namespace {

using pane::NewWindowDecision;

class ChildWindowsTest : public ::testing::Test {
 protected:
  ChildWindowsTest() {
    pane::WindowSettings main;
    main.label = "main";
    main.title = "MorvoPDF";
    // Each request is taken by value and moved on. The app is reached through the handle captured
    // when the fixture was built.
    main.new_window_handler = [app = app_.handle()](pane::NewWindowRequest request) {
      return handle_new_window_request(app, std::move(request));
    };
    EXPECT_TRUE(runtime().create_window(std::move(main)));
  }

  pane::testing::MockRuntime& runtime() { return app_.runtime(); }

  // The number the next child will get.
  std::uint64_t next_number() const { return ChildWindowCounter.load(); }

  pane::testing::MockApp app_;
};

TEST_F(ChildWindowsTest, BuildsAFramelessChildWithTheSharedSettingsInOrder) {
  const auto n = next_number();
  // A size of 400 by 300 is requested on purpose: the child must still get the shared 1360 by 860
  // size, as the check below asserts.
  auto decision = runtime().request_new_window("main", "https://a.morvopdf.com/pay?x=1#top",
                                               {pane::Size{400, 300}, pane::Size{0, 0}});
  const std::string label = "child-" + std::to_string(n);
  ASSERT_EQ(decision.kind, NewWindowDecision::Kind::create);
  EXPECT_EQ(decision.window_label, label);

  const auto& s = runtime().window(label)->settings;
  // The requested address only becomes the title; the child itself starts blank.
  EXPECT_EQ(s.start_url.str(), "about:blank");
  EXPECT_EQ(s.title, "https://a.morvopdf.com/pay?x=1#top");
  EXPECT_EQ(s.inner_size, (pane::Size{1360, 860})) << "the requested size is not applied";
  EXPECT_EQ(s.min_inner_size, (pane::Size{980, 640}));
  EXPECT_FALSE(s.decorations);
  EXPECT_TRUE(s.centered);
  EXPECT_EQ(s.user_agent, "Mozilla/5.0 MORVODesktop/1.0.0");
  ASSERT_EQ(s.page_scripts.size(), 1u);
  EXPECT_EQ(s.page_scripts[0].source, titlebar_script());
  EXPECT_TRUE(s.page_scripts[0].main_frame_only);
  EXPECT_FALSE(s.new_window_handler) << "children open no further windows";
  using W = pane::WindowSetting;
  // The applied order matches the main window's list up to the download handler. After that, a
  // child gets a title-change handler where the main window gets a new-window handler.
  EXPECT_EQ(s.applied, (std::vector<W>{W::title, W::size, W::min_size, W::frameless, W::centered,
                                       W::user_agent, W::page_script, W::navigation_handler,
                                       W::download_handler, W::title_change_handler}));
}

TEST_F(ChildWindowsTest, NumbersAreNeverReused) {
  const auto n = next_number();
  runtime().request_new_window("main", "https://www.morvopdf.com/a");
  runtime().request_new_window("main", "https://www.morvopdf.com/b");
  // Destroying child-n frees that window, but the counter already stands at n + 2. The third
  // request therefore gets child-(n + 2), and the label child-n is not handed out again.
  runtime().destroy_window("child-" + std::to_string(n));
  auto third = runtime().request_new_window("main", "https://www.morvopdf.com/c");
  EXPECT_EQ(third.window_label, "child-" + std::to_string(n + 2));
  EXPECT_EQ(runtime().window_labels(),
            (std::vector<std::string>{"main", "child-" + std::to_string(n + 1),
                                      "child-" + std::to_string(n + 2)}));
}

TEST_F(ChildWindowsTest, TitleFollowsThePageButNotInMain) {
  auto decision = runtime().request_new_window("main", "https://www.morvopdf.com/x");
  const std::string label = *decision.window_label;
  // Titles are passed through unchanged, including non-ASCII text.
  runtime().change_title(label, "支付");
  EXPECT_EQ(runtime().window(label)->title, "支付");
  runtime().change_title(label, "");
  EXPECT_EQ(runtime().window(label)->title, "") << "empty titles are shown too";
  // The main window has no title-change handler, so a page title there leaves the title set in the
  // fixture.
  runtime().change_title("main", "Some page");
  EXPECT_EQ(runtime().window("main")->title, "MorvoPDF");
}

TEST_F(ChildWindowsTest, APopUpWithoutAnAddressIsABlankChild) {
  // window.open() and window.open('', '_blank'): the engine reports an empty address.
  auto decision = runtime().request_new_window("main", "");
  ASSERT_EQ(decision.kind, NewWindowDecision::Kind::create);
  EXPECT_EQ(runtime().window(*decision.window_label)->settings.title, "about:blank");
  // An address that is no URL still never reaches the handler.
  EXPECT_EQ(runtime().request_new_window("main", "http://[::1").kind,
            NewWindowDecision::Kind::deny);
  // Two windows means main plus the blank child; the unparsable address created nothing.
  EXPECT_EQ(runtime().window_labels().size(), 2u);
}

TEST_F(ChildWindowsTest, ChildsOwnPopUpsAreRefused) {
  auto child = runtime().request_new_window("main", "https://www.morvopdf.com/x");
  // The child was built without a new-window handler, so its request is denied.
  auto nested = runtime().request_new_window(*child.window_label, "https://www.morvopdf.com/y");
  EXPECT_EQ(nested.kind, NewWindowDecision::Kind::deny);
  EXPECT_EQ(runtime().window_labels().size(), 2u);
}

TEST_F(ChildWindowsTest, BuildFailureDeniesAndKeepsTheRestRunning) {
  // Makes only the next create_window call fail, with this message.
  runtime().fail_next_create = "out of resources";
  auto decision = runtime().request_new_window("main", "https://www.morvopdf.com/x");
  EXPECT_EQ(decision.kind, NewWindowDecision::Kind::deny);
  EXPECT_EQ(runtime().window_labels(), std::vector<std::string>{"main"});
  // The next request works again, with a fresh number.
  EXPECT_EQ(runtime().request_new_window("main", "https://www.morvopdf.com/x").kind,
            NewWindowDecision::Kind::create);
}

TEST_F(ChildWindowsTest, ChildTitleBarClosesTheChildOnly) {
  auto child = runtime().request_new_window("main", "https://www.morvopdf.com/x");
  // The close request is addressed to the child, and the main window stays.
  runtime().navigate(*child.window_label, "https://window-control.morvo.invalid/close?time=1");
  EXPECT_EQ(runtime().window_labels(), std::vector<std::string>{"main"});
}

}  // namespace
}  // namespace morvo

/*
 * Checks the handler for a second start of the program. It restores and focuses the main window
 * through the mock runtime, and it does nothing when there is no main window.
 */
#include "lib/second_start.h"

#include <gtest/gtest.h>

#include "pane/testing/mock_runtime.h"

namespace morvo {
namespace {

using pane::testing::OperationRecord;

TEST(SecondStartTest, BringsMainToTheFront) {
  pane::testing::MockApp app;
  pane::WindowSettings main;
  main.label = "main";
  ASSERT_TRUE(app.runtime().create_window(std::move(main)));
  app.runtime().window("main")->minimized = true;

  handle_second_instance(app.handle(), {"/usr/bin/morvo-desktop", "/home/u/a.pdf"}, "/home/u");

  // The operations go in this order: show, then unminimize, then set_focus. The passed arguments
  // add no operation.
  EXPECT_EQ(app.runtime().operations,
            (std::vector<OperationRecord>{
                {"main", "show"}, {"main", "unminimize"}, {"main", "set_focus"}}));
  EXPECT_FALSE(app.runtime().window("main")->minimized);
  EXPECT_TRUE(app.runtime().window("main")->focused);
}

TEST(SecondStartTest, EachOperationIsSentWhateverTheOneBeforeDid) {
  pane::testing::MockApp app;
  pane::WindowSettings main;
  main.label = "main";
  ASSERT_TRUE(app.runtime().create_window(std::move(main)));
  // Every operation fails, yet all three are still sent.
  app.runtime().fail_operations = "refused";
  handle_second_instance(app.handle(), {}, "");
  EXPECT_EQ(app.runtime().operations.size(), 3u);
}

TEST(SecondStartTest, NothingWhenMainIsGone) {
  pane::testing::MockApp app;
  pane::WindowSettings child;
  child.label = "child-1";
  ASSERT_TRUE(app.runtime().create_window(std::move(child)));
  // Only a child window exists, so no operation is sent and the child is left as it was.
  handle_second_instance(app.handle(), {}, "/");
  EXPECT_TRUE(app.runtime().operations.empty());
  EXPECT_EQ(app.runtime().window_labels(), std::vector<std::string>{"child-1"});
}

}  // namespace
}  // namespace morvo

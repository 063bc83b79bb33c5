/*
 * Tests the helpers that queue work on the default GLib main context. post_idle is called from the
 * loop thread and post_to_main from another thread; the checks cover deferral, the thread the work
 * runs on, and first-in-first-out order.
 */
#include "gtk/main_tasks.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

namespace pane::gtk {
namespace {

// Runs the default context until `done` or a generous bound of iterations.
template <class Done>
void iterate_until(Done done) {
  // done() is checked before each iteration, so once it holds no further iteration runs. Each
  // iteration may block until some source is ready.
  for (int i = 0; i < 1000 && !done(); ++i) g_main_context_iteration(nullptr, TRUE);
}

TEST(MainTasks, IdleNeverRunsWithinTheCall) {
  int runs = 0;
  post_idle([&] { ++runs; });
  EXPECT_EQ(runs, 0);
  iterate_until([&] { return runs > 0; });
  EXPECT_EQ(runs, 1);
}

TEST(MainTasks, WorkFromAnotherThreadRunsOnTheLoopThread) {
  const auto loop_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  bool ran = false;
  std::thread sender([&] {
    post_to_main([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
    });
  });
  sender.join();
  // The sender has finished posting, but the loop has not iterated yet, so the task cannot have
  // run.
  EXPECT_FALSE(ran);
  iterate_until([&] { return ran; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, loop_thread);
}

TEST(MainTasks, TasksRunInTheOrderPosted) {
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) post_idle([&order, i] { order.push_back(i); });
  iterate_until([&] { return order.size() == 3; });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace pane::gtk

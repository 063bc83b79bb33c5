#include <gtest/gtest.h>

#include "pane/fatal.h"
#include "pane/thread.h"

namespace pane {
namespace {

TEST(ThreadTest, RunsWithExactlyTheRequestedStackAndName) {
  constexpr std::size_t k8MiB = 8 * 1024 * 1024;
  auto handle = spawn_named_thread<std::pair<std::size_t, std::string>>(
      "create generated application context", k8MiB,
      [] { return std::make_pair(current_thread_stack_size(), current_thread_name()); });
  ASSERT_TRUE(handle);
  auto result = std::move(handle.value()).join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first, k8MiB);
  EXPECT_EQ(result->second, "create generated application context");
}

TEST(ThreadTest, FatalErrorUnwindsOnlyThatThread) {
  testing::internal::CaptureStderr();
  auto handle = spawn_named_thread<int>("worker", 1 << 20,
                                        []() -> int { fatal_error("constant failed to parse"); });
  ASSERT_TRUE(handle);
  EXPECT_FALSE(std::move(handle.value()).join());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("thread 'worker'"), std::string::npos) << err;
  EXPECT_NE(err.find("thread_fatal_test.cpp"), std::string::npos) << err;
  EXPECT_NE(err.find("constant failed to parse"), std::string::npos) << err;
}

TEST(ThreadTest, ImpossibleStackIsAnError) {
  auto handle =
      spawn_named_thread<int>("huge", static_cast<std::size_t>(1) << 62, [] { return 1; });
  EXPECT_FALSE(handle);
}

TEST(FatalDeathTest, OutsideCatchFatalTheProcessEndsWith101) {
  EXPECT_EXIT(fatal_error("boom"), ::testing::ExitedWithCode(101), "boom");
}

}  // namespace
}  // namespace pane

/*
 * Tests spawn_named_thread and the process-wide fatal-error guards. Threads get exactly the stack
 * size and name requested. A fatal_error or an escaping exception fails only that thread's join
 * and prints a report naming the thread. Death tests run install_process_guards in a child process
 * and check the report and the way the process ends: exit code 101 for escaped exceptions,
 * including ones thrown from GLib callbacks and foreign threads, and SIGSEGV for stack overflows
 * and other faults.
 */
#include <glib.h>
#include <signal.h>

#include <gtest/gtest.h>
#include <fstream>
#include <stdexcept>
#include <string>

#include "case_name.h"
#include "deep_recursion.h"
#include "pane/fatal.h"
#include "pane/thread.h"

namespace pane {
namespace {

std::string system_thread_name() {
  // Linux gives the calling thread's kernel name here, so reading it inside a thread yields that
  // thread's own name.
  std::ifstream in("/proc/thread-self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(ThreadTest, RunsWithExactlyTheRequestedStackAndName) {
  constexpr std::size_t k8MiB = 8 * 1024 * 1024;
  struct Seen {
    std::size_t stack;
    std::string report_name;
    std::string system_name;
  };
  // Linux keeps at most 15 bytes of a thread name, so the kernel name is cut to "create generate"
  // while the report name keeps the full string.
  auto handle = spawn_named_thread<Seen>("create generated application context", k8MiB, [] {
    return Seen{current_thread_stack_size(), current_thread_name(), system_thread_name()};
  });
  ASSERT_TRUE(handle);
  auto result = std::move(handle.value()).join();
  ASSERT_TRUE(result);
  // Exact equality: the stack the thread reports is the size requested, not rounded.
  EXPECT_EQ(result->stack, k8MiB);
  EXPECT_EQ(result->report_name, "create generated application context");
  EXPECT_EQ(result->system_name, "create generate");
}

// Both kinds of failure unwind the failing thread only and are reported with its name.
struct BodyFailure {
  const char* name;
  int (*body)();
  const char* message;
};

class ThreadFailureTest : public ::testing::TestWithParam<BodyFailure> {};

TEST_P(ThreadFailureTest, UnwindsOnlyThatThreadWithTheReport) {
  ::testing::internal::CaptureStderr();
  // 1 << 20 gives a 1 MiB stack.
  auto handle = spawn_named_thread<int>("worker", 1 << 20, GetParam().body);
  ASSERT_TRUE(handle);
  // A failed body makes join return an empty result, while the test process itself carries on.
  EXPECT_FALSE(std::move(handle.value()).join());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("thread 'worker' stopped with a fatal error"), std::string::npos) << err;
  // For fatal_error the case expects the source file name rather than the message, so the report
  // says where the error was raised.
  EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ThreadFailureTest,
    ::testing::Values(BodyFailure{"fatal_error",
                                  []() -> int { fatal_error("constant failed to parse"); },
                                  "thread_fatal_test.cpp"},
                      BodyFailure{"exception",
                                  []() -> int { throw std::runtime_error("bad table row"); },
                                  "uncaught exception of type std::runtime_error: bad table row"},
                      BodyFailure{"foreign exception", []() -> int { throw 7; },
                                  "uncaught exception of type int"}),
    morvo::testing::CaseName());

TEST(ThreadTest, ImpossibleStackIsAnError) {
  auto handle =
      spawn_named_thread<int>("huge", static_cast<std::size_t>(1) << 62, [] { return 1; });
  // 2^62 bytes cannot be provided, so spawning returns an error instead of ending the process.
  EXPECT_FALSE(handle);
}

TEST(FatalDeathTest, OutsideCatchFatalTheProcessEndsWith101) {
  // With no thread boundary to catch it, fatal_error prints its message and ends the whole process
  // with code 101.
  EXPECT_EXIT(fatal_error("boom"), ::testing::ExitedWithCode(101), "boom");
}

TEST(FatalDeathTest, MainThreadIsMainInReportsButKeepsTheProcessName) {
  const std::string before = system_thread_name();
  EXPECT_EXIT(
      {
        install_process_guards();
        const bool kept = system_thread_name() == before && current_thread_name() == "main";
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The boundary of main() or of a C library's callback: nothing above it catches.
[[noreturn]] void throw_past_every_handler(void (*thrower)()) noexcept {
  // The function is noexcept, so an exception leaving thrower calls std::terminate and no handler
  // above catches it. abort is reached only if thrower returns.
  thrower();
  std::abort();
}

TEST(FatalDeathTest, ExceptionEscapingTheMainThreadIsReportedWith101) {
  EXPECT_EXIT(
      {
        install_process_guards();
        throw_past_every_handler([] { throw std::logic_error("window table corrupt"); });
      },
      ::testing::ExitedWithCode(101),
      "thread 'main' stopped with a fatal error:\nuncaught exception of type std::logic_error: "
      "window table corrupt");
}

TEST(FatalDeathTest, ExceptionFromAGlibCallbackIsReportedWith101) {
  EXPECT_EXIT(
      {
        install_process_guards();
        throw_past_every_handler([] {
          GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
          // The captureless lambda converts to a GSourceFunc. Its exception escapes from inside
          // g_main_loop_run, and the report still names the main thread.
          g_idle_add([](gpointer) -> gboolean { throw std::runtime_error("handler failed"); },
                     nullptr);
          g_main_loop_run(loop);
        });
      },
      ::testing::ExitedWithCode(101),
      "thread 'main' stopped with a fatal error:\nuncaught exception of type "
      "std::runtime_error: handler failed");
}

TEST(FatalDeathTest, ExceptionOnAForeignThreadIsReportedWith101) {
  EXPECT_EXIT(
      {
        install_process_guards();
        GThread* thread = g_thread_new(
            "glib-worker",
            [](gpointer) -> gpointer {
              // This thread is started by GLib rather than spawn_named_thread, so it names itself
              // for reports; the expected report uses this name.
              set_current_thread_report_name("glib-worker");
              throw_past_every_handler([] { throw std::runtime_error("worker failed"); });
            },
            nullptr);
        g_thread_join(thread);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101),
      "thread 'glib-worker' stopped with a fatal error:\nuncaught exception of type "
      "std::runtime_error: worker failed");
}

// Endless recursion exhausts the main thread's stack. The guard prints an overflow report, and the
// process still dies by SIGSEGV.
TEST(FatalDeathTest, StackOverflowIsReportedOnTheMainThread) {
  EXPECT_EXIT(
      {
        install_process_guards();
        std::_Exit(morvo::testing::recurse_without_end(0));
      },
      ::testing::KilledBySignal(SIGSEGV), "thread 'main' has overflowed its stack");
}

TEST(FatalDeathTest, StackOverflowIsReportedOnAThreadWeStart) {
  EXPECT_EXIT(
      {
        install_process_guards();
        auto handle = spawn_named_thread<int>(
            "deep worker", 1 << 20, [] { return morvo::testing::recurse_without_end(0); });
        std::_Exit(handle ? std::move(handle.value()).join().value_or(0) : 3);
      },
      ::testing::KilledBySignal(SIGSEGV), "thread 'deep worker' has overflowed its stack");
}

// A SIGSEGV raised directly, with the stack intact, gets the generic segmentation-fault report
// instead of the overflow one.
TEST(FatalDeathTest, OtherFaultsAreNotCalledAnOverflow) {
  EXPECT_EXIT(
      {
        install_process_guards();
        ::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "segmentation fault in thread 'main'");
}

}  // namespace
}  // namespace pane

/*
 * Checks run_with, which builds the application context on a separate thread from an asset table
 * and then hands that context and the shell's builder to a run step. Each RunSteps value supplies
 * the table, the context body and the run step, so a test can make either stage fail. On the
 * context thread, a fatal error, an uncaught exception or a thread that cannot start ends the
 * process with 101 and a message naming the thread, and a stack overflow dies by SIGSEGV. An error
 * returned by the run step is fatal with 101 too.
 */
#include "lib/run.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <stdexcept>

#include "deep_recursion.h"
#include "empty_assets.h"
#include "fake_platform.h"
#include "lib/download_state.h"
#include "pane/fatal.h"
#include "pane/testing/mock_runtime.h"
#include "pane/thread.h"

namespace morvo {
namespace {

EmbeddedAssetTable empty_table() { return EmbeddedAssetTable({}, {}, {}); }

RunSteps steps_with(std::function<pane::AppContext(EmbeddedAssetTable)> body,
                    std::function<pane::Error(pane::AppBuilder, pane::AppContext)> run) {
  // The aggregate order is table factory, context body, run step.
  return {empty_table, std::move(body), std::move(run)};
}

pane::AppContext plain_context(EmbeddedAssetTable) { return {}; }

TEST(RunDeathTest, ContextFailureEndsWith101BeforeBuilding) {
  // The run step prints and exits 0 if it is ever reached. Exit code 101 with the context failure
  // text therefore proves the build stage was skipped.
  auto steps =
      steps_with([](EmbeddedAssetTable) -> pane::AppContext { pane::fatal_error("bad constant"); },
                 [](pane::AppBuilder, pane::AppContext) -> pane::Error {
                   pane::print_error_line("built anyway");
                   pane::exit_process(0);
                 });
  // (.|\n)* lets the pattern span the lines between the thread name, the message and the closing
  // line.
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "thread 'create generated application context'(.|\n)*bad constant(.|\n)*"
              "creation of the generated application context failed");
}

TEST(RunDeathTest, BuildErrorIsFatalWith101) {
  auto steps = steps_with(plain_context, [](pane::AppBuilder, pane::AppContext) {
    // The returned error text is expected after the fixed failure prefix.
    return pane::Error{"the event loop cannot be created"};
  });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "failed to run MorvoPDF: the event loop cannot be created");
}

TEST(RunDeathTest, ThreadThatCannotStartIsFatalWith101) {
  auto steps = steps_with(
      plain_context, [](pane::AppBuilder, pane::AppContext) { return pane::Error{"unreachable"}; });
  // A stack of 1 << 62 bytes cannot be reserved for a thread, so starting the context thread fails
  // before the body runs.
  steps.context_stack_size = static_cast<std::size_t>(1) << 62;
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: ");
}

TEST(RunDeathTest, HandsTheContextToTheFrameworkWithTheShellsBuilder) {
  auto steps = steps_with(
      [](EmbeddedAssetTable) {
        pane::AppContext c;
        c.configuration.product_name = "from the context thread";
        return c;
      },
      [](pane::AppBuilder builder, pane::AppContext context) -> pane::Error {
        // Exits 0 only if the context built on the other thread arrived with its product name and
        // the builder carries exactly one plugin; otherwise it exits 3.
        const bool ok = context.configuration.product_name == "from the context thread" &&
                        builder.plugins().size() == 1;
        pane::exit_process(ok ? 0 : 3);
      });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(0), "");
}

TEST(RunDeathTest, ExceptionOnTheContextThreadEndsWith101) {
  auto steps = steps_with(
      [](EmbeddedAssetTable) -> pane::AppContext { throw std::out_of_range("no such grant"); },
      [](pane::AppBuilder, pane::AppContext) -> pane::Error {
        pane::print_error_line("built anyway");
        pane::exit_process(0);
      });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "thread 'create generated application context' stopped with a fatal error:\n"
              "uncaught exception of type std::out_of_range: no such grant\n"
              "the creation of the generated application context failed");
}

TEST(RunDeathTest, StackOverflowOnTheContextThreadIsReported) {
  auto steps = steps_with(
      [](EmbeddedAssetTable) -> pane::AppContext {
        pane::AppContext c;
        c.configuration.product_name = std::to_string(testing::recurse_without_end(0));
        return c;
      },
      [](pane::AppBuilder, pane::AppContext) -> pane::Error { pane::exit_process(0); });
  // Guards are installed inside the death-test child, so the overflow is reported with the
  // thread's name before the process dies by SIGSEGV.
  EXPECT_EXIT(
      {
        pane::install_process_guards();
        run_with(steps);
      },
      ::testing::KilledBySignal(SIGSEGV),
      "thread 'create generated application context' has overflowed its stack");
}

TEST(RunDeathTest, ContextThreadRunsOnAn8MiBStack) {
  auto steps = steps_with(
      [](EmbeddedAssetTable) {
        // Measured by the thread itself, from the stack it was given.
        pane::AppContext c;
        c.configuration.product_name = std::to_string(pane::current_thread_stack_size());
        return c;
      },
      [](pane::AppBuilder, pane::AppContext context) -> pane::Error {
        pane::print_error_line("stack=" + context.configuration.product_name);
        pane::exit_process(0);
      });
  // 8388608 is 8 × 1024 × 1024, an 8 MiB stack. The measured size is carried out in the product
  // name and printed by the run step.
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(0), "stack=8388608\n");
}

// The real builder on the test runtime: a local page's `window_control` call reaches the shell's
// handler and moves the window.
TEST(RunTest, TheBuildersInvokeHandlerIsWindowControl) {
  testing::TempDir temp;
  testing::FakePlatform platform;
  platform.temp = temp.path();
  platform.folders[pane::KnownFolder::runtime] = temp.path();
  pane::ScopedPlatform scoped(platform);
  // The download state is process-wide, so it is cleared before the run and again after it.
  reset_download_state_for_testing();

  pane::AppContext context;
  context.configuration.identifier = "com.morvo.run-test";
  context.assets = std::make_unique<pane::testing::EmptyAssets>();
  std::optional<pane::testing::PageAnswer> answer;
  std::vector<std::string> operations;
  auto runtime = std::make_unique<pane::testing::MockRuntime>();
  // Runs while the app is running. The operations are copied out here because the runtime itself
  // is moved into run_app.
  runtime->while_running = [&](pane::testing::MockRuntime& rt) {
    // The call comes from a local page address and asks for the maximize action.
    answer = rt.page_call("main", "pane://localhost/index.html", "window_control",
                          {{"action", "maximize"}});
    for (const auto& r : rt.operations) operations.push_back(r.label + ":" + r.operation);
  };
  const auto outcome = pane::run_app(make_app_builder(), std::move(context), std::move(runtime));
  reset_download_state_for_testing();

  EXPECT_EQ(outcome.kind, pane::RunOutcome::Kind::exited) << outcome.message;
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved) << answer->payload;
  // A single operation, main:maximize, shows that the call reached window control and that nothing
  // else touched the windows.
  EXPECT_EQ(operations, std::vector<std::string>{"main:maximize"});
}

}  // namespace
}  // namespace morvo

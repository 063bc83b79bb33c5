#include "lib/run.h"

#include <gtest/gtest.h>

#include "pane/fatal.h"

namespace morvo {
namespace {

EmbeddedAssetTable empty_table() { return EmbeddedAssetTable({}, {}, {}); }

RunSteps steps_with(std::function<pane::AppContext(EmbeddedAssetTable)> body,
                    std::function<pane::Error(pane::AppBuilder, pane::AppContext)> run) {
  return {empty_table, std::move(body), std::move(run)};
}

pane::AppContext plain_context(EmbeddedAssetTable) { return {}; }

TEST(RunDeathTest, ContextFailureEndsWith101BeforeBuilding) {
  auto steps =
      steps_with([](EmbeddedAssetTable) -> pane::AppContext { pane::fatal_error("bad constant"); },
                 [](pane::AppBuilder, pane::AppContext) -> pane::Error {
                   pane::print_error_line("built anyway");
                   pane::exit_process(0);
                 });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "thread 'create generated application context'(.|\n)*bad constant(.|\n)*"
              "creation of the generated application context failed");
}

TEST(RunDeathTest, BuildErrorIsFatalWith101) {
  auto steps = steps_with(plain_context, [](pane::AppBuilder, pane::AppContext) {
    return pane::Error{"the event loop cannot be created"};
  });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(101),
              "failed to run MorvoPDF: the event loop cannot be created");
}

TEST(RunDeathTest, ThreadThatCannotStartIsFatalWith101) {
  auto steps = steps_with(
      plain_context, [](pane::AppBuilder, pane::AppContext) { return pane::Error{"unreachable"}; });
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
        const bool ok = context.configuration.product_name == "from the context thread" &&
                        builder.plugins().size() == 1;
        pane::exit_process(ok ? 0 : 3);
      });
  EXPECT_EXIT(run_with(steps), ::testing::ExitedWithCode(0), "");
}

TEST(RunTest, ContextThreadHasAn8MiBStack) { EXPECT_EQ(kContextThreadStackSize, 8388608u); }

}  // namespace
}  // namespace morvo

// Start-up: assemble the application from the shell's pieces and hand it to the framework.
#pragma once

#include <cstddef>
#include <functional>

#include "lib/assets/embedded_assets.h"
#include "pane/app.h"
#include "pane/context.h"

namespace morvo {

/// The context creation thread's stack: 8 MiB.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "create generated application context";

/// The steps `run` takes, replaceable so that tests can drive every exit path.
struct RunSteps {
  std::function<EmbeddedAssetTable()> build_assets;
  std::function<pane::AppContext(EmbeddedAssetTable)> context_body;
  /// Returns only with an error of building.
  std::function<pane::Error(pane::AppBuilder, pane::AppContext)> build_and_run;
  std::size_t context_stack_size = kContextThreadStackSize;
};

/// The real steps.
RunSteps default_run_steps();

/// The builder with the shell's three settings: invoke handler, single-instance plugin, setup
/// hook.
pane::AppBuilder make_app_builder();

/// Runs the client; never returns. Exit code 0 when the last window is gone or a first instance
/// took over, 101 for every start-up failure.
[[noreturn]] void run_with(const RunSteps& steps);
[[noreturn]] void run();

}  // namespace morvo

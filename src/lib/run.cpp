/*
 * Builds the application and starts it: the builder gets the shell's invoke handler,
 * single-instance plugin and setup hook, while the asset table is built on the calling thread and
 * moved into a named thread with its own stack size, where the context is created. Only after that
 * thread is joined is the context handed to build_and_run, and the run always ends in fatal_error.
 */
#include "lib/run.h"

#include "lib/second_start.h"
#include "lib/setup_app.h"
#include "lib/window_control.h"
#include "pane/fatal.h"
#include "pane/single_instance.h"
#include "pane/thread.h"

namespace morvo {

pane::AppBuilder make_app_builder() {
  pane::AppBuilder builder;
  builder.set_invoke_handler(window_control);
  builder.add_plugin(pane::make_single_instance_plugin(handle_second_instance));
  builder.set_setup_hook(setup_app);
  return builder;
}

void run_with(const RunSteps& steps) {
  pane::AppBuilder builder = make_app_builder();
  EmbeddedAssetTable assets = steps.build_assets();

  auto thread = pane::spawn_named_thread<pane::AppContext>(
      kContextThreadName, steps.context_stack_size,
      [body = steps.context_body, assets = std::move(assets)]() mutable {
        return body(std::move(assets));
      });
  if (!thread)
    pane::fatal_error("unable to create thread with 8MiB stack: " + thread.error().message);

  auto context = std::move(thread.value()).join();
  if (!context) {
    pane::print_error_line("the creation of the generated application context failed");
    pane::exit_process(101);
  }

  pane::Error error = steps.build_and_run(std::move(builder), std::move(*context));
  pane::fatal_error("failed to run MorvoPDF: " + error.message);
}

}  // namespace morvo

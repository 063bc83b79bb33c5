// The real start-up steps, kept apart so tests of run_with link without the GTK runtime.
#include "context/build_context.h"
#include "lib/run.h"

namespace morvo {

RunSteps default_run_steps() {
  return {build_embedded_asset_table, context_thread_body, pane::build_and_run};
}

void run() { run_with(default_run_steps()); }

}  // namespace morvo

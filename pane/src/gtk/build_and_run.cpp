/*
 * Runs the app on the GTK runtime: a clean exit goes to exit_process with status 0, a setup
 * failure goes to fatal_error, and only a build failure comes back as the returned Error.
 */
#include "pane/app.h"
#include "pane/fatal.h"
#include "pane/gtk_runtime.h"

namespace pane {

Error build_and_run(AppBuilder builder, AppContext context) {
  RunOutcome outcome = run_app(std::move(builder), std::move(context), make_gtk_runtime());
  switch (outcome.kind) {
    case RunOutcome::Kind::exited:
      exit_process(0);
    case RunOutcome::Kind::setup_failed:
      fatal_error(outcome.message);
    case RunOutcome::Kind::build_failed:
      break;
  }
  return Error{std::move(outcome.message)};
}

}  // namespace pane

/*
 * Runs the start-up work in a fixed order: calls create_desktop_shortcut, loads the
 * download-folder state so later downloads find both values set, then builds the main window on
 * the service address with the shared settings, the main navigation handler and a new-window
 * handler holding its own copy of the app handle.
 */
#include "lib/setup_app.h"

#include <string>

#include "lib/child_windows.h"
#include "lib/desktop_shortcut.h"
#include "lib/download_folder_loading.h"
#include "lib/shell_constants.h"
#include "lib/shell_window.h"
#include "lib/window_control.h"
#include "morvo/generated/config.h"
#include "pane/fatal.h"
#include "pane/paths.h"
#include "pane/url.h"
#include "pane/web_window_builder.h"

namespace morvo {

pane::Result<void> setup_app(const pane::AppHandle& app) {
  create_desktop_shortcut();
  load_download_state(app.path());

  auto start = pane::Url::parse(build_settings::kServiceSiteAddress);
  if (!start) pane::fatal_error("the service site address is not a valid URL");

  pane::WebWindowBuilder builder(app, std::string(kMainWindowLabel), *start);
  builder.set_title(std::string(kMainWindowTitle));
  apply_shared_window_settings(builder, main_navigation_handler(app));
  builder.set_new_window_handler([app](pane::NewWindowRequest request) {
    return handle_new_window_request(app, std::move(request));
  });
  auto window = std::move(builder).build();
  if (!window) return window.error();
  return {};
}

}  // namespace morvo

/*
 * Applies the settings shared by the main and child windows to a builder in one chained
 * expression; each window receives its own download handler object wrapping handle_download_event,
 * and the title-bar script runs only in the main frame.
 */
#include "lib/shell_window.h"

#include <memory>
#include <string>

#include "lib/downloads.h"
#include "lib/shell_constants.h"
#include "lib/titlebar_script.h"

namespace morvo {

void apply_shared_window_settings(pane::WebWindowBuilder& builder,
                                  pane::NavigationHandler navigation) {
  builder.set_size(kWindowWidth, kWindowHeight)
      .set_min_size(kWindowMinWidth, kWindowMinHeight)
      .set_frameless()
      .set_centered()
      .set_user_agent(std::string(kShellUserAgent))
      .add_page_script(std::string(titlebar_script()), /*main_frame_only=*/true)
      .set_navigation_handler(std::move(navigation))
      .set_download_handler(std::make_shared<pane::DownloadHandler>(handle_download_event));
}

}  // namespace morvo

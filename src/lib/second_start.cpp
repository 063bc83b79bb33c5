#include "lib/second_start.h"

#include "lib/shell_constants.h"
#include "pane/window.h"

namespace morvo {

void handle_second_instance(const pane::AppHandle& app, std::vector<std::string>, std::string) {
  auto main = app.find_window(kMainWindowLabel);
  if (!main) return;
  // Each is sent whatever became of the one before.
  (void)main->send(pane::op::Show{});
  (void)main->send(pane::op::Unminimize{});
  (void)main->send(pane::op::SetFocus{});
}

}  // namespace morvo

#include "lib/child_windows.h"

#include "lib/shell_constants.h"
#include "lib/shell_window.h"
#include "lib/window_control.h"
#include "pane/web_window_builder.h"
#include "pane/window.h"

namespace morvo {

std::atomic<std::uint64_t> ChildWindowCounter{1};

pane::NewWindowDecision handle_new_window_request(const pane::AppHandle& app,
                                                  pane::NewWindowRequest request) {
  const std::uint64_t n = ChildWindowCounter.fetch_add(1, std::memory_order_seq_cst);
  std::string label = std::string(kChildLabelPrefix) + std::to_string(n);

  // Children start blank; the engine then loads the requested page into them. The requested size
  // and position are deliberately not applied.
  pane::WebWindowBuilder builder(app, label, pane::Url());
  builder.set_title(request.url.str());
  apply_shared_window_settings(builder, child_navigation_handler(app, label));
  builder.set_title_change_handler(handle_child_title_change);

  if (!std::move(builder).build()) return pane::NewWindowDecision::deny();
  return pane::NewWindowDecision::create(std::move(label));
}

void handle_child_title_change(const pane::WebView& source, std::string title) {
  if (auto window = source.window()) (void)window->send(pane::op::SetTitle{std::move(title)});
}

}  // namespace morvo

// plugin:webview — the web views: every window holds exactly one, under the window's label.
//   get_all_webviews           -> [{label, window_label}], in creation order
//   webview_position           -> {x, y} of the calling web view within its window
//   webview_size               -> {width, height} of the calling web view
//   internal_toggle_devtools   opens the calling web view's inspector, or closes it
// Positions and sizes are physical pixels.
#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "pane/window.h"

namespace pane::detail {
namespace {

nlohmann::json all_webviews(const AppHandle& app) {
  nlohmann::json all = nlohmann::json::array();
  for (const auto& label : app.window_labels()) {
    all.push_back({{"label", label}, {"window_label", label}});
  }
  return all;
}

class WebviewGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "webview"; }

  bool handle(std::string_view command, InvokeRequest& request) override {
    if (command == "get_all_webviews") {
      request.responder.resolve(all_webviews(request.webview.app()));
      return true;
    }
    const bool known = command == "webview_position" || command == "webview_size" ||
                       command == "internal_toggle_devtools";
    if (!known) return false;
    auto window = request.calling_window();
    if (!window) {
      request.responder.reject(window.error().message);
      return true;
    }
    if (command == "internal_toggle_devtools") {
      answer(request, window->send(op::ToggleDevtools{}));
      return true;
    }
    auto core = request.webview.app().core();
    if (!core) {
      request.responder.reject("the application is gone");
      return true;
    }
    answer(request,
           core->runtime().query_window(window->label(), command, nlohmann::json::object()));
    return true;
  }
};

}  // namespace

std::unique_ptr<CommandGroup> make_webview_group() { return std::make_unique<WebviewGroup>(); }

}  // namespace pane::detail

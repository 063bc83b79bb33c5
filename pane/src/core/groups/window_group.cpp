// plugin:window — operations on the calling window. The commands the drag region and a page's own
// title bar need; every other window command is "not found" until it is implemented.
#include <string_view>

#include "groups.h"
#include "pane/window.h"

namespace pane::detail {
namespace {

/// Resolves with null, or rejects with the operation's error text.
void answer(const InvokeRequest& request, const Result<void>& done) {
  if (done) {
    request.responder.resolve(nullptr);
  } else {
    request.responder.reject(done.error().message);
  }
}

/// Restores a maximized window and maximizes any other. A failing query sends nothing.
Result<void> toggle_maximize(const Window& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return maximized.error();
  if (*maximized) return window.send(op::Unmaximize{});
  return window.send(op::Maximize{});
}

class WindowGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "window"; }

  bool handle(std::string_view command, InvokeRequest& request) override {
    const bool known = command == "start_dragging" || command == "internal_toggle_maximize" ||
                       command == "toggle_maximize" || command == "minimize" || command == "close";
    if (!known) return false;
    auto window = request.calling_window();
    if (!window) {
      request.responder.reject(window.error().message);
      return true;
    }
    if (command == "start_dragging") {
      answer(request, window->send(op::StartDragging{}));
    } else if (command == "minimize") {
      answer(request, window->send(op::Minimize{}));
    } else if (command == "close") {
      answer(request, window->send(op::CloseRequest{}));
    } else {
      // The drag region's double click and the page's own maximize button do the same thing.
      answer(request, toggle_maximize(*window));
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<CommandGroup> make_window_group() { return std::make_unique<WindowGroup>(); }

}  // namespace pane::detail

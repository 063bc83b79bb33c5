// plugin:window — the calling window: the actions the drag region and a page's own title bar need
// (start_dragging, internal_toggle_maximize, toggle_maximize, minimize, close), the questions
// about the window and the screen (kQueries, answered by the window layer), and get_all_windows.
// Every other window command is "not found" until it is implemented.
#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "pane/window.h"

namespace pane::detail {
namespace {

/// The questions handed to Runtime::query_window under their own names.
constexpr std::string_view kQueries[] = {
    "title",
    "scale_factor",
    "inner_position",
    "outer_position",
    "inner_size",
    "outer_size",
    "is_fullscreen",
    "is_minimized",
    "is_maximized",
    "is_focused",
    "is_decorated",
    "is_resizable",
    "is_maximizable",
    "is_minimizable",
    "is_closable",
    "is_visible",
    "is_enabled",
    "is_always_on_top",
    "theme",
    "current_monitor",
    "primary_monitor",
    "monitor_from_point",
    "available_monitors",
    "cursor_position",
};
/// Commands of other platforms, answered with an error that says so.
constexpr std::string_view kElsewhere[] = {"activity_name", "scene_identifier"};

/// Coordinates beyond any screen.
constexpr double kMaxCoordinate = 1e7;

bool listed(std::span<const std::string_view> names, std::string_view command) {
  return std::find(names.begin(), names.end(), command) != names.end();
}

/// Restores a maximized window and maximizes any other. A failing query sends nothing.
Result<void> toggle_maximize(const Window& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return maximized.error();
  if (*maximized) return window.send(op::Unmaximize{});
  return window.send(op::Maximize{});
}

Result<double> coordinate(const Arguments& args, std::string_view key) {
  auto value = args.value(key);
  if (!value) return value.error();
  if (!(*value)->is_number()) return args.invalid(key, "not a number");
  const double v = (*value)->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) {
    return args.invalid(key, "out of range");
  }
  return v;
}

/// The arguments a query passes on: {x, y} for monitor_from_point, else none.
Result<nlohmann::json> query_arguments(const InvokeRequest& request, std::string_view what) {
  if (what != "monitor_from_point") return nlohmann::json::object();
  const Arguments args(request);
  auto x = coordinate(args, "x");
  if (!x) return x.error();
  auto y = coordinate(args, "y");
  if (!y) return y.error();
  return nlohmann::json{{"x", *x}, {"y", *y}};
}

Result<nlohmann::json> query(const InvokeRequest& request, const Window& window,
                             std::string_view what) {
  auto args = query_arguments(request, what);
  if (!args) return args.error();
  auto core = request.webview.app().core();
  if (!core) return Error{"the application is gone"};
  return core->runtime().query_window(window.label(), what, *args);
}

class WindowGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "window"; }

  bool handle(std::string_view command, InvokeRequest& request) override {
    if (listed(kElsewhere, command)) {
      request.responder.reject("`" + std::string(command) + "` is not available on this platform");
      return true;
    }
    if (command == "get_all_windows") {
      request.responder.resolve(request.webview.app().window_labels());
      return true;
    }
    const bool action = command == "start_dragging" || command == "internal_toggle_maximize" ||
                        command == "toggle_maximize" || command == "minimize" || command == "close";
    const bool question = listed(kQueries, command);
    if (!action && !question) return false;
    auto window = request.calling_window();
    if (!window) {
      request.responder.reject(window.error().message);
      return true;
    }
    if (question) {
      answer(request, query(request, *window, command));
    } else if (command == "start_dragging") {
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

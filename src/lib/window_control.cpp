/*
 * Turns title-bar requests into window actions along two paths that share perform: a navigation to
 * the control host, whose path names the action and which is always cancelled, and the
 * window_control command, whose action argument is run on the calling window and whose result
 * resolves or rejects the request. Navigation handlers capture their own handle and label, and
 * errors are answered only on the command path.
 */
#include "lib/window_control.h"

#include <optional>

#include "morvo/generated/config.h"
#include "pane/window.h"

namespace morvo {
namespace {

constexpr std::string_view kCommandName = "window_control";

// Every "/" at both ends goes; inner ones and percent-escapes stay as written.
std::string_view trim_slashes(std::string_view path) {
  // Example: "//drag/" gives "drag"; "///" and "" give an empty view, which matches no action.
  const auto begin = path.find_first_not_of('/');
  if (begin == std::string_view::npos) return {};
  const auto end = path.find_last_not_of('/');
  return path.substr(begin, end - begin + 1);
}

// Runs one action; the error text of a failing step, if any. A failing maximize query counts as
// "not maximized" on the navigation path and as an error for the command.
enum class QueryFailure { maximize, report };

std::optional<std::string> perform(const pane::Window& window, std::string_view action,
                                   QueryFailure on_query_failure) {
  auto error_of = [](const pane::Result<void>& r) -> std::optional<std::string> {
    if (r) return std::nullopt;
    return r.error().message;
  };
  if (action == "drag") return error_of(window.send(pane::op::StartDragging{}));
  if (action == "close") return error_of(window.send(pane::op::CloseRequest{}));
  if (action == "minimize") return error_of(window.send(pane::op::Minimize{}));
  if (action == "maximize") {
    auto maximized = window.is_maximized();
    // Example: a failing query rejects the command with its error, while on the navigation path it
    // falls through to Maximize.
    if (!maximized && on_query_failure == QueryFailure::report) return maximized.error().message;
    // A maximized window is restored and any other is maximized, so the one action toggles.
    if (maximized && maximized.value()) return error_of(window.send(pane::op::Unmaximize{}));
    return error_of(window.send(pane::op::Maximize{}));
  }
  return "unknown window action: " + std::string(action);
}

}  // namespace

pane::NavigationDecision handle_control_navigation(const pane::AppHandle& app,
                                                   std::string_view label, const pane::Url& url) {
  const auto& host = url.host();
  if (!host || *host != build_settings::kControlHost) return pane::NavigationDecision::allow;

  auto window = app.find_window(label);
  if (!window) return pane::NavigationDecision::cancel;

  const std::string_view action = trim_slashes(url.path());
  // An unknown path is cancelled without any action, since its error would be dropped here anyway.
  if (action == "drag" || action == "close" || action == "minimize" || action == "maximize") {
    (void)perform(*window, action, QueryFailure::maximize);
  }
  return pane::NavigationDecision::cancel;
}

pane::NavigationHandler main_navigation_handler(pane::AppHandle app) {
  return [app = std::move(app)](const pane::Url& url) {
    return handle_control_navigation(app, "main", url);
  };
}

pane::NavigationHandler child_navigation_handler(pane::AppHandle app, std::string label) {
  return [app = std::move(app), label = std::move(label)](const pane::Url& url) {
    return handle_control_navigation(app, label, url);
  };
}

bool window_control(pane::InvokeRequest request) {
  if (request.command != kCommandName) return false;

  auto window = request.calling_window();
  if (!window) {
    // Once the command is recognised the answer is true whatever happens; failures go to the
    // responder instead.
    request.responder.reject(window.error().message);
    return true;
  }
  auto action = request.string_argument("action");
  if (!action) {
    request.responder.reject(action.error().message);
    return true;
  }
  if (auto error = perform(*window, *action, QueryFailure::report)) {
    request.responder.reject(*error);
  } else {
    request.responder.resolve(nullptr);
  }
  return true;
}

}  // namespace morvo

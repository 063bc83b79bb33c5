// Windows are named by label and reached through the application; nothing holds a window
// beyond one call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "pane/app_handle.h"
#include "pane/result.h"
#include "pane/size.h"

namespace pane {

/// One request to the window layer.
namespace op {
struct Show {};
struct Unminimize {};
struct SetFocus {};
struct Minimize {};
struct Maximize {};
struct Unmaximize {};
struct StartDragging {};
/// Goes through the ordinary closing of a window; always queued, takes effect after the caller
/// has returned to the event loop.
struct CloseRequest {};
struct SetTitle {
  std::string title;
};
/// Opens the web view's inspector, or closes it when it is open.
struct ToggleDevtools {};
}  // namespace op

using WindowOperation =
    std::variant<op::Show, op::Unminimize, op::SetFocus, op::Minimize, op::Maximize, op::Unmaximize,
                 op::StartDragging, op::CloseRequest, op::SetTitle, op::ToggleDevtools>;

/// A short name of an operation ("minimize", "set_title"), for records and messages.
std::string_view operation_name(const WindowOperation& op);

/// A window found by label. Cheap to copy; every call looks the window up again and fails when
/// it is gone.
class Window {
 public:
  Window(const AppHandle& app, std::string label);

  const std::string& label() const { return label_; }

  Result<void> send(const WindowOperation& operation) const;
  Result<bool> is_maximized() const;

 private:
  AppHandle app_;
  std::string label_;
};

}  // namespace pane

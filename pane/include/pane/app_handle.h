// A cloneable reference to the running application, through which handlers find windows.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pane/result.h"

namespace pane {

class Window;
class PathResolver;
struct AppContext;

namespace detail {
class AppCore;
}

/// Refers to the application without keeping it alive: handlers stored inside windows hold one,
/// and a handle whose application is gone answers every lookup with nothing.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::weak_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  /// The open window with this label, or nothing.
  std::optional<Window> find_window(std::string_view label) const;
  /// Labels of the open windows, in creation order.
  std::vector<std::string> window_labels() const;
  /// Folder resolution named after the application's identifier.
  PathResolver path() const;
  /// The application's context (configuration, identity); nothing once the app is gone.
  const AppContext* context() const;

  /// The framework core behind the handle; for the framework's own code.
  std::shared_ptr<detail::AppCore> core() const { return core_.lock(); }

 private:
  std::weak_ptr<detail::AppCore> core_;
};

}  // namespace pane

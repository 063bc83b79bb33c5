// A group of the framework's own commands ("plugin:<group>|<command>").
#pragma once

#include <string_view>

#include "pane/invoke.h"
#include "pane/result.h"

namespace pane::detail {

class AppCore;

class CommandGroup {
 public:
  virtual ~CommandGroup() = default;
  /// The group's name as it appears in command keys ("app", "window", ...).
  virtual std::string_view name() const = 0;
  /// Called right after registration, in registration order.
  virtual Result<void> start(AppCore& core) {
    (void)core;
    return {};
  }
  /// Handles `command` of this group; false when the group has no such command (the caller then
  /// answers "not found"). A handler that returns true has answered or will answer.
  virtual bool handle(std::string_view command, InvokeRequest& request) = 0;
  /// A window (and its web view) was made.
  virtual void on_window_created(std::string_view label) { (void)label; }
  /// The web view is gone: drop whatever the group keeps for it.
  virtual void on_webview_destroyed(std::string_view label) { (void)label; }
  /// The web view shows a new document: drop what belonged to the old one.
  virtual void on_document_replaced(std::string_view label) { (void)label; }
};

}  // namespace pane::detail

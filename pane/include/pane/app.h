// Assembling and running an application: the builder, plugins, the setup hook.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pane/app_handle.h"
#include "pane/context.h"
#include "pane/invoke.h"
#include "pane/paths.h"
#include "pane/result.h"
#include "pane/runtime.h"
#include "pane/window.h"

namespace pane {

/// Runs once on the main thread when the event loop starts, after the configured windows and the
/// asset setup. An error stops the application (exit code 101).
using SetupHook = std::function<Result<void>(const AppHandle& app)>;

/// How a plugin's start ended.
enum class PluginStart {
  proceed,
  /// This process handed over to another one and ends with exit code 0.
  exit_process,
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  /// Called in registration order after the core command groups started.
  virtual Result<PluginStart> start(const AppHandle& app) = 0;
  /// Called once when the event loop has ended (and before a handover exit).
  virtual void on_exit() {}
};

class AppBuilder {
 public:
  /// A fresh builder with no plugins; draws this run's random invoke key.
  AppBuilder();

  /// Replaces the handler held before.
  AppBuilder& set_invoke_handler(InvokeHandler handler);
  /// Appends the plugin; a plugin of the same name registered earlier is removed first.
  AppBuilder& add_plugin(std::unique_ptr<Plugin> plugin);
  /// Replaces the hook held before.
  AppBuilder& set_setup_hook(SetupHook hook);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  const std::string& invoke_key() const { return invoke_key_; }

 private:
  friend struct AppParts;
  InvokeHandler invoke_handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_hook_;
  std::string invoke_key_;
};

/// How a run of the application ended.
struct RunOutcome {
  enum class Kind {
    /// The event loop ended (last window gone) or a plugin handed over: exit code 0.
    exited,
    /// Building failed before the loop: "failed to run ..." with `message`.
    build_failed,
    /// The setup hook failed: `message` is the framework's fatal-error text.
    setup_failed,
  };
  Kind kind = Kind::exited;
  std::string message;
};

/// Builds the application on `runtime` and runs it to its end. Order: shared state, event loop,
/// core command groups (path, event, window, webview, app, resources, image, menu, then the
/// framework's channel group), plugins in registration order, then the loop, whose first work is
/// the configured windows, the asset setup hook and the setup hook.
RunOutcome run_app(AppBuilder builder, AppContext context, std::unique_ptr<Runtime> runtime);

/// The real thing on the GTK runtime. Returns only with an error of building; a setup-hook error
/// is a fatal error (exit code 101); the end of the event loop exits the process with code 0.
Error build_and_run(AppBuilder builder, AppContext context);

}  // namespace pane

// The window layer beneath the framework: windows with one web view each and the event loop.
// GtkRuntime is the real one; MockRuntime keeps windows in memory for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/app_handle.h"
#include "pane/menu.h"
#include "pane/result.h"
#include "pane/web_window_builder.h"
#include "pane/window.h"

namespace pane {

struct AppContext;

/// One page call as the window layer received it, before any check.
struct PageCall {
  /// The calling web view.
  std::string webview_label;
  /// The URL of the document that made the call (already checked against the engine's origin).
  std::string document_url;
  /// The identity of that document (pane/bridge.h, is_document_identity); a call without one is
  /// dropped after the key check.
  std::string document;
  /// The invoke key the call carried.
  std::string key;
  /// The request body: {"cmd": name, "args": value}.
  std::string body;
};

/// Answer to a page call: resolved or rejected, with a JSON payload.
using PageReply = std::function<void(bool resolved, std::string payload_json)>;

/// The framework core as the window layer sees it: what it reports up, and the application
/// handle it gives the handlers' reports (a WebView carries one). Called on the event-loop
/// thread.
class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;
  /// The application the windows belong to; a weak handle, as every handler holds.
  virtual AppHandle app_handle() = 0;
  /// A page call; `reply` may be called later (or never, for dropped calls).
  virtual void on_page_call(PageCall call, PageReply reply) = 0;
  /// A window and its web view are gone.
  virtual void on_window_destroyed(std::string_view label) = 0;
  /// The web view's top frame committed a new document: what the old document listened for
  /// is gone with it.
  virtual void on_document_replaced(std::string_view label) { (void)label; }
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  /// Creates the event loop and registers the framework's protocols. An error is an error of
  /// building the application.
  virtual Result<void> init(RuntimeHost& host, const AppContext& context,
                            std::string invoke_key) = 0;
  /// Runs the event loop on the calling thread: `on_start` once when the loop starts, then until
  /// the last window is gone.
  virtual void run(std::function<void()> on_start) = 0;
  /// Ends the event loop at its next turn, whatever windows remain.
  virtual void quit() = 0;

  virtual Result<void> create_window(WindowSettings settings) = 0;
  /// Labels of the open windows, in creation order.
  virtual std::vector<std::string> window_labels() const = 0;
  /// Whether a window with this label is open; the lookup every handler call makes.
  virtual bool has_window(std::string_view label) const {
    for (const auto& l : window_labels()) {
      if (l == label) return true;
    }
    return false;
  }
  /// Within the call when on the event-loop thread; the close request is always queued.
  virtual Result<void> apply(std::string_view label, const WindowOperation& operation) = 0;
  virtual Result<bool> is_maximized(std::string_view label) = 0;
  /// Hands `script_json`, one JSON text (ASCII only), to the framework's page API in the top
  /// frame of the web view `label`, provided that frame still shows the document whose identity
  /// is `document` (PageCall::document); the way host events reach a page (pane/events.h). A
  /// document that has replaced it receives nothing. Called on the event-loop thread; the page
  /// may receive the text later. An error when the web view is gone or the runtime cannot reach
  /// pages.
  virtual Result<void> deliver_to_page(std::string_view label, std::string_view document,
                                       std::string script_json) {
    (void)label;
    (void)document;
    (void)script_json;
    return Error{"not supported"};
  }
  /// Answers one question about the window `label` and its web view, in JSON. Positions and
  /// sizes are physical pixels ({"x", "y"}, {"width", "height"}); a monitor is
  /// {"name", "position", "size", "work_area": {"position", "size"}, "scale_factor"} or null.
  ///   title, theme ("light" | "dark")            strings
  ///   scale_factor                               a number
  ///   inner_position, outer_position, webview_position (within the window)   positions
  ///   inner_size, outer_size, webview_size       sizes
  ///   is_fullscreen, is_minimized, is_maximized, is_focused, is_decorated, is_resizable,
  ///   is_maximizable, is_minimizable, is_closable, is_visible, is_enabled, is_always_on_top
  ///                                              booleans
  ///   current_monitor, primary_monitor           a monitor
  ///   monitor_from_point (args {"x", "y"}, numbers, physical pixels)   a monitor
  ///   available_monitors                         an array of monitors
  ///   cursor_position                            a position on the screen
  /// Called on the event-loop thread; an error when the window is gone or the question unknown.
  virtual Result<nlohmann::json> query_window(std::string_view label, std::string_view what,
                                              const nlohmann::json& args) {
    (void)label;
    (void)what;
    (void)args;
    return Error{"not supported"};
  }
  /// Shows `menu` in the window `label`: as a pop-up, or as the window's menu bar (replacing the
  /// one it had; an empty menu removes the bar). `activated` is called on the event-loop thread
  /// for each activation while the menu is shown. Called on the event-loop thread.
  virtual Result<void> show_menu(std::string_view label, const MenuPlacement& placement,
                                 const MenuEntry& menu, MenuActivated activated) {
    (void)label;
    (void)placement;
    (void)menu;
    (void)activated;
    return Error{"not supported"};
  }
};

}  // namespace pane

// The real window layer: GTK 3 toplevels with one WebKitWebView each, one owned web context, and
// the GTK main loop on the thread that called init().
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gtk/glib_ptr.h"
#include "gtk/gtk_downloads.h"
#include "gtk/gtk_platform.h"
#include "gtk/gtk_window.h"
#include "pane/runtime.h"

namespace pane::gtk {

class GtkRuntime final : public Runtime, private WindowEvents {
 public:
  GtkRuntime() = default;
  /// Destroys the remaining windows without reporting them; the host may already be going.
  ~GtkRuntime() override;

  /// Opens the display, makes the web context (persistent data under the XDG data and cache
  /// folders named by the identifier), registers the page protocol and the IPC scheme, and
  /// installs the GTK platform services.
  Result<void> init(RuntimeHost& host, const AppContext& context, std::string invoke_key) override;
  /// `on_start` on the loop's first idle; then the loop runs until quit() or until no window is
  /// left (also when `on_start` made none).
  void run(std::function<void()> on_start) override;
  void quit() override;

  /// On the main thread only. A window built while a page's new-window request is being
  /// answered becomes that request's pop-up (its web view related to the opener's).
  Result<void> create_window(WindowSettings settings) override;
  /// From any thread.
  std::vector<std::string> window_labels() const override;
  bool has_window(std::string_view label) const override;
  /// On the main thread within the call (the close request is always queued); from another
  /// thread queued for the main loop, failing only when the window or the loop is gone.
  Result<void> apply(std::string_view label, const WindowOperation& operation) override;
  /// The state last reported by the window manager; from any thread.
  Result<bool> is_maximized(std::string_view label) override;
  /// On the main thread only (window_queries.h).
  Result<nlohmann::json> query_window(std::string_view label, std::string_view what,
                                      const nlohmann::json& args) override;
  /// On the main thread only (gtk_menu.h).
  Result<void> show_menu(std::string_view label, const MenuPlacement& placement,
                         const MenuEntry& menu, MenuActivated activated) override;
  /// On the main thread only; the text goes to the page API through the bridge's sender.
  Result<void> deliver_to_page(std::string_view label, std::string_view document,
                               std::string script_json) override;

  /// Asked before a window closes, by a close request or by the user or window manager; false
  /// keeps it open. Unset: every close goes ahead as far as the page lets it. After this hook
  /// the page is asked: a page that listens for the close-requested event keeps its window open
  /// (pane::emit_close_requested).
  std::function<bool(std::string_view label)> close_requested_hook;

 private:
  struct Entry {
    std::string label;
    bool maximized = false;
  };
  struct PendingPopup {
    WebKitWebView* opener = nullptr;
    std::vector<std::uint64_t> created;
  };

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  GtkWebWindow* find(std::string_view label) const;
  GtkWebWindow* find(std::uint64_t id) const;
  Result<void> apply_here(std::string_view label, const WindowOperation& operation);
  void queue_close(const GtkWebWindow& window);
  void run_predefined(std::uint64_t id, std::string_view which);
  std::optional<DownloadRoute> download_route(WebKitWebView* view) const;
  std::string label_of(WebKitWebView* view) const;
  void end_loop();

  // WindowEvents
  void window_destroyed(GtkWebWindow& window) override;
  bool close_allowed(GtkWebWindow& window) override;
  void page_asked_to_close(GtkWebWindow& window) override;
  WebKitWebView* new_window_requested(GtkWebWindow& opener,
                                      WebKitNavigationAction* action) override;
  void maximized_changed(GtkWebWindow& window, bool maximized) override;
  void document_committed(GtkWebWindow& window) override;

  RuntimeHost* host_ = nullptr;
  std::thread::id main_thread_;
  g_object_ptr<WebKitWebContext> web_context_;
  WindowServices services_;
  GtkPlatform platform_;
  bool platform_installed_ = false;
  std::unique_ptr<DownloadBroker> downloads_;

  // Main thread only.
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  std::uint64_t next_window_id_ = 1;
  std::optional<PendingPopup> pending_popup_;
  bool running_ = false;
  bool quit_requested_ = false;
  bool shutting_down_ = false;
  /// Read by queued tasks; false once the runtime is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // A copy of the window list for other threads, kept in step on the main thread.
  mutable std::mutex registry_mutex_;
  std::vector<Entry> registry_;
  bool loop_gone_ = false;
};

}  // namespace pane::gtk

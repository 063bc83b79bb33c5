// An in-memory window layer for tests: it records every operation and lets a test raise the
// reports a web view would raise (navigations, downloads, pop-ups, title changes, page calls).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/app_handle.h"
#include "pane/context.h"
#include "pane/invoke.h"
#include "pane/runtime.h"

namespace pane::detail {
class AppCore;
}

namespace pane::testing {

/// A rectangle in physical pixels.
struct MockRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct MockWindow {
  WindowSettings settings;
  std::string title;
  /// The identity of the document the top frame shows now (PageCall::document); a new one at
  /// each replace_document().
  std::string document;
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool focused = false;
  bool close_requested = false;
  // What the window queries answer (Runtime::query_window).
  bool fullscreen = false;
  bool decorated = true;  // from the settings
  bool resizable = true;
  bool closable = true;
  bool enabled = true;
  bool always_on_top = false;
  bool devtools_open = false;
  double scale_factor = 1.0;
  std::string theme = "light";
  /// The content area; the size comes from the settings when they give one (else 800 x 600).
  MockRect inner{0, 0, 800, 600};
  /// The frame around it.
  MockRect outer{0, 0, 800, 600};
  /// The web view within the window.
  MockRect webview{0, 0, 800, 600};
  /// Index into MockRuntime::monitors.
  std::size_t monitor = 0;
};

struct MockMonitor {
  std::string name;
  MockRect area;
  MockRect work_area;
  double scale_factor = 1.0;
};

/// One operation as the window layer received it.
struct OperationRecord {
  std::string label;
  std::string operation;  // operation_name()
  friend bool operator==(const OperationRecord&, const OperationRecord&) = default;
};

/// One text handed to a page (Runtime::deliver_to_page), parsed.
struct PageDelivery {
  std::string label;
  /// The identity of the document it was meant for; a page shows it only when that is still
  /// the window's document.
  std::string document;
  nlohmann::json message;
};

/// One menu the window layer was asked to show.
struct MenuShown {
  std::string label;
  MenuPlacement placement;
  MenuEntry menu;
  /// What the window layer calls when an entry is chosen.
  MenuActivated activated;
};

struct PageAnswer {
  bool resolved = false;
  nlohmann::json payload;
};

class MockRuntime : public Runtime {
 public:
  MockRuntime() = default;

  // Runtime
  Result<void> init(RuntimeHost& host, const AppContext& context, std::string invoke_key) override;
  void run(std::function<void()> on_start) override;
  void quit() override { quit_requested = true; }
  Result<void> create_window(WindowSettings settings) override;
  std::vector<std::string> window_labels() const override;
  bool has_window(std::string_view label) const override;
  Result<void> apply(std::string_view label, const WindowOperation& operation) override;
  Result<bool> is_maximized(std::string_view label) override;
  Result<void> deliver_to_page(std::string_view label, std::string_view document,
                               std::string script_json) override;
  Result<nlohmann::json> query_window(std::string_view label, std::string_view what,
                                      const nlohmann::json& args) override;
  Result<void> show_menu(std::string_view label, const MenuPlacement& placement,
                         const MenuEntry& menu, MenuActivated activated) override;

  // --- what a test sets --------------------------------------------------------------------
  /// Called by run() after the loop's start work; the loop "ends" when it returns.
  std::function<void(MockRuntime&)> while_running;
  /// Makes init() fail with this text.
  std::optional<std::string> fail_init;
  /// Makes the next create_window() fail with this text.
  std::optional<std::string> fail_next_create;
  /// Makes every operation fail with this text (it is still recorded).
  std::optional<std::string> fail_operations;
  /// Makes is_maximized() fail with this text.
  std::optional<std::string> fail_maximized_query;
  /// Makes every delivery to a page fail with this text (nothing is recorded).
  std::optional<std::string> fail_deliveries;
  /// Makes every window query fail with this text.
  std::optional<std::string> fail_queries;
  /// The screen: its monitors, the primary one (an index, or none) and the pointer.
  std::vector<MockMonitor> monitors = {{"mock-0", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0}};
  std::optional<std::size_t> primary_monitor = 0;
  int cursor_x = 0;
  int cursor_y = 0;

  // --- what a test reads -------------------------------------------------------------------
  std::vector<OperationRecord> operations;
  bool quit_requested = false;
  int run_calls = 0;
  /// Labels in creation order, including closed windows.
  std::vector<std::string> created;
  /// What was handed to pages, in order.
  std::vector<PageDelivery> deliveries;
  /// The menus shown, in order.
  std::vector<MenuShown> menus_shown;

  MockWindow* window(std::string_view label);

  // --- reports a web view would raise --------------------------------------------------------
  /// A top-level navigation; queued closes take effect afterwards, as after a loop turn.
  NavigationDecision navigate(std::string_view label, std::string_view url);
  /// A download report; nothing (false) when the window has no download handler.
  bool download(std::string_view label, WebDownloadEvent& event);
  NewWindowDecision request_new_window(std::string_view label, std::string_view url,
                                       NewWindowFeatures features = {});
  void change_title(std::string_view label, std::string title);
  /// A page call with this run's key unless `key` is given, from the window's current document
  /// unless `document` names another (one it has replaced); nothing when it was not answered.
  std::optional<PageAnswer> page_call(std::string_view label, std::string_view document_url,
                                      std::string_view command, nlohmann::json args,
                                      std::optional<std::string> key = std::nullopt,
                                      std::optional<std::string> document = std::nullopt);
  /// A call with a raw body (for bridge tests).
  std::optional<PageAnswer> raw_page_call(std::string_view label, std::string_view document_url,
                                          std::string body,
                                          std::optional<std::string> key = std::nullopt,
                                          std::optional<std::string> document = std::nullopt);
  /// Destroys the window at once (the user closed it).
  void destroy_window(std::string_view label);
  /// The web view's top frame committed a new document, with an identity of its own.
  void replace_document(std::string_view label);
  /// Carries out queued close requests, through the framework's close path: a window whose page
  /// listens for the close-requested event stays open (pane::emit_close_requested).
  void run_pending();

  const std::string& invoke_key() const { return invoke_key_; }

 private:
  /// The host's handle; an empty one before init().
  AppHandle app_handle() const { return host_ != nullptr ? host_->app_handle() : AppHandle(); }

  RuntimeHost* host_ = nullptr;
  std::string invoke_key_;
  std::vector<std::unique_ptr<MockWindow>> windows_;
  std::deque<std::string> pending_closes_;
  std::uint64_t documents_made_ = 0;

  std::string new_document();
};

/// An application on a MockRuntime that is not running: for testing handlers.
class MockApp {
 public:
  MockApp();
  explicit MockApp(AppContext context, InvokeHandler invoke_handler = {});
  ~MockApp();

  AppHandle handle() const;
  MockRuntime& runtime() { return *runtime_; }

 private:
  std::shared_ptr<detail::AppCore> core_;
  MockRuntime* runtime_ = nullptr;
};

}  // namespace pane::testing

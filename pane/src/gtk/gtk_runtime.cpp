/*
 * Implements the GTK and WebKitGTK window layer: one web context with per-app data and cache
 * folders, windows owned in windows_ on the main thread, and a mutex-guarded registry of labels
 * and maximized state for other threads. init must succeed before run or create_window. run enters
 * gtk_main, which ends when the last window goes or quit is called. Calls from other threads are
 * refused or posted to the main loop, and each queued task here checks alive_ before touching
 * this. Closing goes through an idle task, an optional hook and the page's close-requested event,
 * and pop-up requests are answered by the opener's new-window handler.
 */
#include "gtk/gtk_runtime.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "gtk/about_dialog.h"
#include "gtk/bridge.h"
#include "gtk/gtk_menu.h"
#include "gtk/main_tasks.h"
#include "gtk/page_protocol.h"
#include "gtk/window_icon.h"
#include "gtk/window_queries.h"
#include "pane/bridge.h"
#include "pane/context.h"
#include "pane/events.h"
#include "pane/gtk_runtime.h"
#include "pane/platform.h"

namespace pane {

// The runtime comes back uninitialised; init must succeed before it can make windows.
std::unique_ptr<Runtime> make_gtk_runtime() { return std::make_unique<gtk::GtkRuntime>(); }

}  // namespace pane

namespace pane::gtk {
namespace {

constexpr const char* kWindowNotFound = "window not found";

// Example: identifier "com.x" under the data folder gives <data>/com.x, or <temp>/pane/com.x when
// no data folder is known; an empty identifier uses "pane-app".
std::filesystem::path app_folder(KnownFolder base, const std::string& identifier) {
  Platform& platform = pane::platform();
  std::filesystem::path folder =
      platform.known_folder(base).value_or(platform.temp_folder() / "pane");
  return folder / (identifier.empty() ? std::string("pane-app") : identifier);
}

g_object_ptr<WebKitWebContext> make_web_context(const std::string& identifier) {
  const std::filesystem::path data = app_folder(KnownFolder::data, identifier);
  const std::filesystem::path cache = app_folder(KnownFolder::cache, identifier);
  // Only the data folder is created here, owner-only, so the cookie database set below has a
  // folder to live in.
  g_mkdir_with_parents(data.c_str(), 0700);
  g_object_ptr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // WebKitGTK keeps cookies in memory only unless told where to store them.
  const std::filesystem::path cookies = data / "cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return g_object_ptr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

// The order matters. alive_ stops queued tasks, shutting_down_ stops window_destroyed from
// reporting to the host, and loop_gone_ makes apply calls from other threads fail instead of
// queuing.
GtkRuntime::~GtkRuntime() {
  *alive_ = false;
  shutting_down_ = true;
  {
    std::lock_guard lock(registry_mutex_);
    loop_gone_ = true;
    registry_.clear();
  }
  // The broker goes before the windows, cancelling unfinished downloads while their web views
  // still exist.
  downloads_.reset();
  // Newest first, so pop-ups go before their openers.
  while (!windows_.empty()) windows_.pop_back();
  // Cleared only if init installed it, so a runtime whose init failed leaves the global platform
  // untouched.
  if (platform_installed_) detail::set_system_platform(nullptr);
}

Result<void> GtkRuntime::init(RuntimeHost& host, const AppContext& context,
                              std::string invoke_key) {
  // host_ doubles as the initialised flag that run and create_window test.
  if (host_ != nullptr) return Error{"the window layer is already initialised"};
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error{"failed to initialise GTK: cannot open display"};
  }
  host_ = &host;
  // Read by on_main_thread, which decides whether a call runs directly, is posted or is refused.
  main_thread_ = std::this_thread::get_id();

  web_context_ = make_web_context(context.configuration.identifier);
  register_page_protocol(web_context_.get(), context.assets.get());
  // The IPC scheme names a request's window through label_of, which answers an empty label for a
  // view that belongs to no window.
  register_ipc_scheme(web_context_.get(), host,
                      [this](WebKitWebView* view) { return label_of(view); });
  // The broker connects to the context, so it must come after web_context_ is made; routes come
  // from download_route.
  downloads_ = std::make_unique<DownloadBroker>(
      web_context_.get(), [this](WebKitWebView* view) { return download_route(view); });

  services_.web_context = web_context_.get();
  services_.app_context = &context;
  services_.invoke_key = std::move(invoke_key);
  services_.app = host.app_handle();
  services_.icon = make_icon_pixbuf(context.default_window_icon);

  // Installed last, only after every step above has succeeded.
  detail::set_system_platform(&platform_);
  platform_installed_ = true;
  return {};
}

void GtkRuntime::run(std::function<void()> on_start) {
  // There is no loop before init, and none once quit was asked, so a quit before run makes run
  // return at once.
  if (host_ == nullptr || quit_requested_) return;
  // on_start runs from the loop's first idle. If it opened no window, the loop ends straight away
  // instead of running with nothing shown.
  post_idle([alive = alive_, this, on_start = std::move(on_start)] {
    if (!*alive) return;
    on_start();
    if (windows_.empty()) end_loop();
  });
  running_ = true;
  gtk_main();
  running_ = false;
  // Once gtk_main has returned, apply from other threads fails instead of posting work that would
  // never run.
  std::lock_guard lock(registry_mutex_);
  loop_gone_ = true;
}

void GtkRuntime::quit() {
  if (!on_main_thread()) {
    post_to_main([alive = alive_, this] {
      if (*alive) quit();
    });
    return;
  }
  // The flag makes a later run return at once; end_loop ends a loop that is running now.
  quit_requested_ = true;
  end_loop();
}

void GtkRuntime::end_loop() {
  // gtk_main_quit belongs inside gtk_main, and both checks make a call outside the loop do
  // nothing.
  if (running_ && gtk_main_level() > 0) gtk_main_quit();
}

// Labels must be unique, because find, apply and the registry all look windows up by label.
Result<void> GtkRuntime::create_window(WindowSettings settings) {
  if (host_ == nullptr) return Error{"the window layer is not initialised"};
  if (!on_main_thread()) return Error{"windows are created on the event-loop thread only"};
  if (find(settings.label) != nullptr) {
    return Error{"a window labelled \"" + settings.label + "\" already exists"};
  }
  // While new_window_requested waits on a handler, each window created here is related to the
  // opener and its id recorded.
  WebKitWebView* opener = pending_popup_ ? pending_popup_->opener : nullptr;
  // Ids only grow and are never reused, unlike labels, which a later window may take again.
  const std::uint64_t id = next_window_id_++;
  auto created = GtkWebWindow::create(std::move(settings), id, services_, *this, opener);
  if (!created) return created.error();
  if (pending_popup_) pending_popup_->created.push_back(id);
  {
    std::lock_guard lock(registry_mutex_);
    // The registry entry is added only after creation succeeded, mirroring windows_ for other
    // threads.
    registry_.push_back({created.value()->label(), created.value()->is_maximized()});
  }
  windows_.push_back(std::move(created).value());
  return {};
}

std::vector<std::string> GtkRuntime::window_labels() const {
  std::lock_guard lock(registry_mutex_);
  std::vector<std::string> labels;
  labels.reserve(registry_.size());
  for (const auto& entry : registry_) labels.push_back(entry.label);
  return labels;
}

bool GtkRuntime::has_window(std::string_view label) const {
  std::lock_guard lock(registry_mutex_);
  return std::any_of(registry_.begin(), registry_.end(),
                     [&](const Entry& e) { return e.label == label; });
}

Result<void> GtkRuntime::apply(std::string_view label, const WindowOperation& operation) {
  // On the main thread the operation runs now, and its real result is returned.
  if (on_main_thread()) return apply_here(label, operation);
  {
    std::lock_guard lock(registry_mutex_);
    if (loop_gone_) return Error{"the event loop is gone"};
    // Checked under the lock, so an unknown label fails at once on the caller's thread.
    if (std::none_of(registry_.begin(), registry_.end(),
                     [&](const Entry& e) { return e.label == label; })) {
      return Error{kWindowNotFound};
    }
  }
  // Best effort once queued: the window may be gone by the time the loop gets to it.
  post_to_main([alive = alive_, this, label = std::string(label), operation] {
    if (*alive) (void)apply_here(label, operation);
  });
  return {};
}

Result<void> GtkRuntime::apply_here(std::string_view label, const WindowOperation& operation) {
  GtkWebWindow* window = find(label);
  if (window == nullptr) return Error{kWindowNotFound};
  // Closing is never done inline: queue_close defers it so the hook and the page answer from the
  // main loop.
  if (std::holds_alternative<op::CloseRequest>(operation)) {
    queue_close(*window);
    return {};
  }
  return window->apply(operation);
}

void GtkRuntime::queue_close(const GtkWebWindow& window) {
  // By id, not label: a later window may have taken the label by the time this runs.
  post_idle([alive = alive_, this, id = window.id()] {
    if (!*alive) return;
    GtkWebWindow* target = find(id);
    // The window is destroyed only when both the hook and the page allow it; otherwise it stays
    // open.
    if (target != nullptr && close_allowed(*target)) target->destroy();
  });
}

// Answered from the registry, so any thread can ask without touching GTK.
Result<bool> GtkRuntime::is_maximized(std::string_view label) {
  std::lock_guard lock(registry_mutex_);
  for (const auto& entry : registry_) {
    if (entry.label == label) return entry.maximized;
  }
  return Error{kWindowNotFound};
}

Result<nlohmann::json> GtkRuntime::query_window(std::string_view label, std::string_view what,
                                                const nlohmann::json& args) {
  if (!on_main_thread()) return Error{"windows are asked on the event-loop thread only"};
  GtkWebWindow* window = find(label);
  if (window == nullptr) return Error{kWindowNotFound};
  return gtk::query_window(window->toplevel(), window->web_view(), what, args);
}

Result<void> GtkRuntime::show_menu(std::string_view label, const MenuPlacement& placement,
                                   const MenuEntry& menu, MenuActivated activated) {
  if (!on_main_thread()) return Error{"menus are shown from the event-loop thread only"};
  GtkWebWindow* window = find(label);
  if (window == nullptr) return Error{kWindowNotFound};
  // By id: the window may be gone, or its label taken again, when an entry is chosen.
  PredefinedAction predefined = [alive = alive_, this, id = window->id()](std::string_view which) {
    if (*alive) run_predefined(id, which);
  };
  const bool bar = placement.kind == MenuPlacement::Kind::window_bar;
  // An empty bar removes the window's menu bar; an empty pop-up menu is still built and shown.
  if (bar && menu.items.empty()) {
    window->set_menu_bar(nullptr);
    return {};
  }
  GtkWidget* widget = build_menu(menu, bar, std::move(activated), std::move(predefined));
  if (!bar) return window->popup_menu(widget, placement.at);
  window->set_menu_bar(widget);
  return {};
}

// Looked up by id, so an entry chosen after its window closed does nothing.
void GtkRuntime::run_predefined(std::uint64_t id, std::string_view which) {
  GtkWebWindow* window = find(id);
  if (window == nullptr) return;
  struct Editing {
    std::string_view name;
    const char* command;
  };
  // Editing commands go to the web view, and the other names act on the toplevel window below.
  static constexpr Editing kEditing[] = {
      {"copy", WEBKIT_EDITING_COMMAND_COPY},   {"cut", WEBKIT_EDITING_COMMAND_CUT},
      {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select_all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
      {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
  };
  for (const auto& e : kEditing) {
    if (e.name == which) {
      webkit_web_view_execute_editing_command(window->web_view(), e.command);
      return;
    }
  }
  GtkWindow* toplevel = window->toplevel();
  if (which == "minimize") {
    gtk_window_iconify(toplevel);
  } else if (which == "maximize") {
    // maximize and fullscreen toggle the current state rather than only setting it.
    if (window->is_maximized()) {
      gtk_window_unmaximize(toplevel);
    } else {
      gtk_window_maximize(toplevel);
    }
  } else if (which == "fullscreen") {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(toplevel));
    // A window not yet realised has no GdkWindow and counts as not fullscreen.
    const bool full = gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
    if (full) {
      gtk_window_unfullscreen(toplevel);
    } else {
      gtk_window_fullscreen(toplevel);
    }
  } else if (which == "close_window") {
    queue_close(*window);
  } else if (which == "quit") {
    // quit posts itself when called off the main thread; from a menu activation it ends the loop
    // directly.
    quit();
  } else if (which == "about") {
    show_about_dialog(toplevel, *services_.app_context, services_.icon.get());
  }
  // "separator" is never activated.
}

Result<void> GtkRuntime::deliver_to_page(std::string_view label, std::string_view document,
                                         std::string script_json) {
  if (!on_main_thread()) return Error{"pages are reached from the event-loop thread only"};
  GtkWebWindow* window = find(label);
  if (window == nullptr) return Error{kWindowNotFound};
  // The core hands over ASCII JSON; anything else is refused rather than mangled on the way.
  if (std::any_of(script_json.begin(), script_json.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return Error{"the text for the page is not ASCII"};
  }
  if (!is_document_identity(document)) return Error{"no document identity to deliver to"};
  gtk::deliver_to_page(window->web_view(), document, script_json);
  return {};
}

GtkWebWindow* GtkRuntime::find(std::string_view label) const {
  for (const auto& w : windows_) {
    if (w->label() == label) return w.get();
  }
  return nullptr;
}

GtkWebWindow* GtkRuntime::find(std::uint64_t id) const {
  for (const auto& w : windows_) {
    if (w->id() == id) return w.get();
  }
  return nullptr;
}

// A window without a handler, or whose handler is empty, gets nothing, and the broker leaves its
// downloads alone.
std::optional<DownloadRoute> GtkRuntime::download_route(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (w->web_view() != view) continue;
    const auto& handler = w->settings().download_handler;
    if (!handler || !*handler) return std::nullopt;
    return DownloadRoute{WebView(services_.app, w->label()), handler};
  }
  return std::nullopt;
}

std::string GtkRuntime::label_of(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (w->web_view() == view) return w->label();
  }
  return {};
}

// A window already removed is ignored, so a second report for the same window does nothing.
void GtkRuntime::window_destroyed(GtkWebWindow& window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w.get() == &window; });
  if (it == windows_.end()) return;
  // Kept alive until the report has been made; its handlers may still be in use up the stack.
  std::unique_ptr<GtkWebWindow> gone = std::move(*it);
  windows_.erase(it);
  {
    std::lock_guard lock(registry_mutex_);
    // Erased by label, which identifies one entry because create_window refuses duplicate labels.
    std::erase_if(registry_, [&](const Entry& e) { return e.label == gone->label(); });
  }
  // During shutdown the host is not told, and the loop is not ended from here.
  if (shutting_down_) return;
  host_->on_window_destroyed(gone->label());
  if (windows_.empty()) end_loop();
}

bool GtkRuntime::close_allowed(GtkWebWindow& window) {
  // The hook is asked first and can veto on its own. The page's close-requested event is emitted
  // only if the hook agrees, and a true answer from it vetoes.
  if (close_requested_hook && !close_requested_hook(window.label())) return false;
  // A copy: the page's answer may come from handlers that close windows.
  const std::string label = window.label();
  return !emit_close_requested(services_.app, label);
}

// A page's own close request goes through the same hook and event as any other close.
void GtkRuntime::page_asked_to_close(GtkWebWindow& window) { queue_close(window); }

WebKitWebView* GtkRuntime::new_window_requested(GtkWebWindow& opener,
                                                WebKitNavigationAction* action) {
  NewWindowHandler handler = opener.settings().new_window_handler;
  if (!handler) return nullptr;  // the page gets no window
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto url = new_window_address(uri != nullptr ? uri : "");
  if (!url) return nullptr;

  // The engine sets the requested geometry on the new view only after this signal, so the
  // request carries no features.
  NewWindowRequest request{std::move(*url), {}, WebView(services_.app, opener.label())};
  // Saved and restored around the handler, so a nested request collects its own created ids and
  // the outer one then resumes.
  std::optional<PendingPopup> outer =
      std::exchange(pending_popup_, PendingPopup{opener.web_view()});
  NewWindowDecision decision = handler(std::move(request));
  std::vector<std::uint64_t> created = std::move(pending_popup_->created);
  pending_popup_ = std::move(outer);

  GtkWebWindow* child = nullptr;
  // Example: the handler creates windows 7 and 8 and names 8. Then 8's view goes back to WebKit
  // and 7 loads its start URL.
  if (decision.kind == NewWindowDecision::Kind::create && decision.window_label) {
    child = find(*decision.window_label);
    // Only a view made for this request is related to the opener; any other would be refused.
    if (child != nullptr &&
        std::find(created.begin(), created.end(), child->id()) == created.end()) {
      child = nullptr;
    }
  }
  // Windows built for the request but not handed over would otherwise stay empty.
  for (std::uint64_t id : created) {
    GtkWebWindow* built = find(id);
    if (built != nullptr && built != child) built->load_start_url();
  }
  // Null tells WebKit that no window was made for the page.
  return child != nullptr ? child->web_view() : nullptr;
}

void GtkRuntime::document_committed(GtkWebWindow& window) {
  if (!shutting_down_) host_->on_document_replaced(window.label());
}

// Kept in the registry so is_maximized can answer from any thread.
void GtkRuntime::maximized_changed(GtkWebWindow& window, bool maximized) {
  std::lock_guard lock(registry_mutex_);
  for (auto& entry : registry_) {
    if (entry.label == window.label()) entry.maximized = maximized;
  }
}

}  // namespace pane::gtk

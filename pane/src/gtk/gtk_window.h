// One toplevel window holding one web view: built from WindowSettings, with the web view's
// reports wired to the window's handlers.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/glib_ptr.h"
#include "pane/app_handle.h"
#include "pane/result.h"
#include "pane/web_window_builder.h"
#include "pane/window.h"

namespace pane {
struct AppContext;
}

namespace pane::gtk {

class GtkWebWindow;

/// What every window of one runtime shares.
struct WindowServices {
  WebKitWebContext* web_context = nullptr;
  const AppContext* app_context = nullptr;
  std::string invoke_key;
  AppHandle app;
  /// The default window icon; may be empty.
  g_object_ptr<GdkPixbuf> icon;
};

/// What a window reports up to its runtime; all on the main thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  /// The toplevel is being destroyed, for whatever reason. The runtime may delete `window`
  /// within this call.
  virtual void window_destroyed(GtkWebWindow& window) = 0;
  /// The user or the window manager asks to close; false keeps the window open.
  virtual bool close_allowed(GtkWebWindow& window) = 0;
  /// A pop-up's page called window.close(): a close request like any other.
  virtual void page_asked_to_close(GtkWebWindow& window) = 0;
  /// The page asks for a new window: the web view to hand it (related to the opener's), or
  /// nullptr for no window.
  virtual WebKitWebView* new_window_requested(GtkWebWindow& opener,
                                              WebKitNavigationAction* action) = 0;
  virtual void maximized_changed(GtkWebWindow& window, bool maximized) = 0;
  /// The web view's top frame committed a new document.
  virtual void document_committed(GtkWebWindow& window) = 0;
};

class GtkWebWindow {
 public:
  /// Builds and shows the window, then loads the start address. With an `opener`, the web view
  /// is made related to it (a pop-up): it shares the opener's content manager, settings and page
  /// scripts, so neither the window's page scripts nor the bridge are added a second time, and
  /// nothing is loaded: the engine loads the requested page once the view is handed to it.
  static Result<std::unique_ptr<GtkWebWindow>> create(WindowSettings settings, std::uint64_t id,
                                                      const WindowServices& services,
                                                      WindowEvents& events, WebKitWebView* opener);
  /// Destroys the toplevel if it is still there, without reporting it.
  ~GtkWebWindow();
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  /// Unique for the runtime's life, unlike the label, which a later window may take again.
  std::uint64_t id() const { return id_; }
  const std::string& label() const { return settings_.label; }
  const WindowSettings& settings() const { return settings_; }
  WebKitWebView* web_view() const { return web_view_.get(); }
  GtkWindow* toplevel() const { return window_.get(); }
  bool is_maximized() const { return maximized_; }

  /// Carries out one operation within the call; not the close request, which the runtime
  /// queues and ends with destroy().
  Result<void> apply(const WindowOperation& operation);
  void destroy();
  /// Puts `bar` (a GtkMenuBar, floating) above the web view in place of the one there was;
  /// nullptr removes the bar.
  void set_menu_bar(GtkWidget* bar);
  /// Pops `menu` (a GtkMenu, floating) up at a position of the web view in physical pixels, or
  /// at the pointer. An error says why GTK could not show it.
  Result<void> popup_menu(GtkWidget* menu, std::optional<std::pair<double, double>> at);
  /// For a pop-up that was not handed to the engine after all.
  void load_start_url();

 private:
  struct Press {
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
  };

  GtkWebWindow(WindowSettings settings, std::uint64_t id, const WindowServices& services,
               WindowEvents& events);
  void build_toplevel();
  void build_web_view(WebKitWebView* opener);
  void connect_signals(bool popup);
  WebView source() const { return WebView(app_, settings_.label); }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_inspector_closed(WebKitWebInspector*, gpointer self);
  static void on_page_close(WebKitWebView*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  WindowSettings settings_;
  std::uint64_t id_;
  AppHandle app_;
  WindowEvents& events_;
  WebKitWebContext* web_context_;
  g_object_ptr<GtkWindow> window_;
  g_object_ptr<WebKitWebView> web_view_;
  std::optional<Press> last_press_;
  bool maximized_ = false;
  bool devtools_open_ = false;
  /// The box that holds the menu bar and the web view, once a bar was set.
  GtkWidget* box_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;
  /// The last pop-up, kept until the next one or the window's end.
  g_object_ptr<GtkWidget> popup_;
  bool watching_inspector_ = false;
  bool destroyed_ = false;
  // Declared last: disconnected before the objects above are released.
  std::vector<SignalConnection> connections_;
};

}  // namespace pane::gtk

#include "gtk/gtk_window.h"

#include <utility>

#include "gtk/bridge.h"
#include "gtk/engine_compat.h"
#include "gtk/gl_rendering.h"
#include "pane/context.h"

namespace pane::gtk {
namespace {

using user_script_ptr = UniqueHandle<WebKitUserScript, webkit_user_script_unref>;

void add_page_scripts(WebKitUserContentManager* manager, const std::vector<PageScript>& scripts) {
  for (const auto& script : scripts) {
    user_script_ptr user_script(
        webkit_user_script_new(script.source.c_str(),
                               script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                      : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, user_script.get());
  }
}

}  // namespace

Result<std::unique_ptr<GtkWebWindow>> GtkWebWindow::create(WindowSettings settings,
                                                           std::uint64_t id,
                                                           const WindowServices& services,
                                                           WindowEvents& events,
                                                           WebKitWebView* opener) {
  std::unique_ptr<GtkWebWindow> window(new GtkWebWindow(std::move(settings), id, services, events));
  window->build_toplevel();
  if (services.icon) gtk_window_set_icon(window->window_.get(), services.icon.get());
  window->build_web_view(opener);
  if (opener == nullptr) {
    WebKitUserContentManager* manager =
        webkit_web_view_get_user_content_manager(window->web_view_.get());
    // The framework's page API first, so the application's own page scripts can use it.
    attach_bridge_scripts(services.web_context, manager, services.invoke_key,
                          *services.app_context);
    add_page_scripts(manager, window->settings_.page_scripts);
  }
  gtk_container_add(GTK_CONTAINER(window->window_.get()), GTK_WIDGET(window->web_view_.get()));
  window->connect_signals(opener != nullptr);
  gtk_widget_show_all(GTK_WIDGET(window->window_.get()));
  // A pop-up's requested page is loaded by the engine once the view is handed over; loading
  // anything here would replace it.
  if (opener == nullptr) window->load_start_url();
  return window;
}

void GtkWebWindow::load_start_url() {
  webkit_web_view_load_uri(web_view_.get(), settings_.start_url.str().c_str());
}

GtkWebWindow::GtkWebWindow(WindowSettings settings, std::uint64_t id,
                           const WindowServices& services, WindowEvents& events)
    : settings_(std::move(settings)),
      id_(id),
      app_(services.app),
      events_(events),
      web_context_(services.web_context) {}

GtkWebWindow::~GtkWebWindow() {
  connections_.clear();
  if (!destroyed_ && window_) {
    destroyed_ = true;
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
  }
}

void GtkWebWindow::build_toplevel() {
  // A GTK 3 toplevel is owned by GTK's window list; this reference keeps the object valid until
  // this wrapper lets go, even after the window was destroyed.
  window_ = g_object_ptr<GtkWindow>::ref(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, settings_.title.c_str());
  if (settings_.inner_size) {
    gtk_window_set_default_size(window, settings_.inner_size->width, settings_.inner_size->height);
  }
  if (settings_.min_inner_size) {
    GdkGeometry geometry{};
    geometry.min_width = settings_.min_inner_size->width;
    geometry.min_height = settings_.min_inner_size->height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window, settings_.decorations ? TRUE : FALSE);
  if (settings_.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

void GtkWebWindow::build_web_view(WebKitWebView* opener) {
  GtkWidget* view = nullptr;
  if (opener != nullptr) {
    // Related views share the opener's web process and content manager.
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));
  } else {
    g_object_ptr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    g_object_ptr<WebKitSettings> web_settings(webkit_settings_new());
    // Pages also open windows from script, outside a click; every such request goes to the
    // window's new-window handler, which decides (a window without one refuses it).
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings.get(), TRUE);
    view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                   "user-content-manager", manager.get(), "settings",
                                   web_settings.get(), nullptr));
  }
  web_view_ = g_object_ptr<WebKitWebView>::ref_sink(WEBKIT_WEB_VIEW(view));
  // On a CPU rasterizer, accelerated compositing costs memory and CPU and draws no faster; with a
  // GPU, or when the system cannot tell, the engine keeps its own policy. A view made with only
  // "related-view" gets default settings, so pop-ups are set here too.
  if (detect_gl_rendering() == GlRendering::software_only) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(web_view_.get()),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  if (settings_.user_agent) {
    WebKitSettings* web_settings = webkit_web_view_get_settings(web_view_.get());
    // The whole text, nothing appended; an equal text is left alone rather than written again.
    const char* current = webkit_settings_get_user_agent(web_settings);
    if (current == nullptr || *settings_.user_agent != current) {
      webkit_settings_set_user_agent(web_settings, settings_.user_agent->c_str());
    }
  }
}

void GtkWebWindow::connect_signals(bool popup) {
  auto* view = web_view_.get();
  auto* window = window_.get();
  auto connect = [this](gpointer instance, const char* signal, GCallback callback) {
    connections_.emplace_back(instance, signal, callback, this);
  };
  connect(view, "decide-policy", G_CALLBACK(on_decide_policy));
  connect(view, "create", G_CALLBACK(on_create));
  connect(view, "notify::title", G_CALLBACK(on_title));
  connect(view, "button-press-event", G_CALLBACK(on_button_press));
  connect(view, "button-release-event", G_CALLBACK(on_button_release));
  connect(view, "load-changed", G_CALLBACK(on_load_changed));
  // Scripts may close only the windows that pages opened, as in a browser; the engine asks only
  // when its own rules let the page close the window.
  if (popup) connect(view, "close", G_CALLBACK(on_page_close));
  connect(window, "window-state-event", G_CALLBACK(on_window_state));
  connect(window, "delete-event", G_CALLBACK(on_delete));
  connect(window, "destroy", G_CALLBACK(on_destroy));
}

Result<void> GtkWebWindow::apply(const WindowOperation& operation) {
  GtkWindow* window = window_.get();
  struct Visitor {
    GtkWebWindow& self;
    GtkWindow* window;
    Result<void> operator()(const op::Show&) const {
      gtk_widget_show(GTK_WIDGET(window));
      gtk_window_present(window);
      return {};
    }
    Result<void> operator()(const op::Unminimize&) const {
      gtk_window_deiconify(window);
      return {};
    }
    Result<void> operator()(const op::SetFocus&) const {
      gtk_window_present_with_time(window, gtk_get_current_event_time());
      return {};
    }
    Result<void> operator()(const op::Minimize&) const {
      gtk_window_iconify(window);
      return {};
    }
    Result<void> operator()(const op::Maximize&) const {
      gtk_window_maximize(window);
      return {};
    }
    Result<void> operator()(const op::Unmaximize&) const {
      gtk_window_unmaximize(window);
      return {};
    }
    Result<void> operator()(const op::StartDragging&) const {
      if (!self.last_press_) return Error{"no pointer press to start dragging from"};
      const Press& press = *self.last_press_;
      gtk_window_begin_move_drag(window, static_cast<gint>(press.button), press.x_root,
                                 press.y_root, press.time);
      return {};
    }
    Result<void> operator()(const op::SetTitle& o) const {
      gtk_window_set_title(window, o.title.c_str());
      return {};
    }
    Result<void> operator()(const op::ToggleDevtools&) const {
      WebKitWebView* view = self.web_view_.get();
      WebKitSettings* settings = webkit_web_view_get_settings(view);
      if (!webkit_settings_get_enable_developer_extras(settings)) {
        webkit_settings_set_enable_developer_extras(settings, TRUE);
      }
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
      if (!self.watching_inspector_) {
        // The inspector may also be closed from its own window.
        self.watching_inspector_ = true;
        self.connections_.emplace_back(inspector, "closed", G_CALLBACK(on_inspector_closed), &self);
      }
      if (self.devtools_open_) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      self.devtools_open_ = !self.devtools_open_;
      return {};
    }
    Result<void> operator()(const op::CloseRequest&) const {
      return Error{"the close request is queued by the runtime"};
    }
  };
  return std::visit(Visitor{*this, window}, operation);
}

void GtkWebWindow::set_menu_bar(GtkWidget* bar) {
  GtkWidget* view = GTK_WIDGET(web_view_.get());
  if (box_ == nullptr) {
    if (bar == nullptr) return;
    // The web view moves into a box below the bar; the window's own reference keeps it alive.
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_remove(GTK_CONTAINER(window_.get()), view);
    gtk_box_pack_end(GTK_BOX(box_), view, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_.get()), box_);
    gtk_widget_show(box_);
  }
  if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
  menu_bar_ = bar;
  if (bar != nullptr) gtk_box_pack_start(GTK_BOX(box_), bar, FALSE, FALSE, 0);
}

Result<void> GtkWebWindow::popup_menu(GtkWidget* menu,
                                      std::optional<std::pair<double, double>> at) {
  if (popup_) gtk_widget_destroy(popup_.get());
  popup_ = g_object_ptr<GtkWidget>::ref_sink(menu);
  GtkWidget* view = GTK_WIDGET(web_view_.get());
  gtk_menu_attach_to_widget(GTK_MENU(menu), view, nullptr);
  GdkWindow* target = gtk_widget_get_window(view);
  if (target == nullptr) return Error{"the menu cannot be shown: the window is not on screen"};
  GdkRectangle rect{0, 0, 1, 1};
  if (at) {
    const double scale = gtk_widget_get_scale_factor(view);
    rect.x = static_cast<int>(at->first / scale);
    rect.y = static_cast<int>(at->second / scale);
  } else {
    // Page calls arrive after their click is over, so GTK has no event to place the menu by
    // (gtk_menu_popup_at_pointer would then fail): ask the pointer where it is.
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return Error{"the menu cannot be shown at the pointer: there is none"};
    gdk_window_get_device_position(target, pointer, &rect.x, &rect.y, nullptr);
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), target, &rect, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  // GTK gives up without a word when it cannot take the pointer and keyboard.
  if (!gtk_widget_get_visible(menu)) {
    return Error{"the menu could not be shown: GTK could not take the pointer and keyboard"};
  }
  return {};
}

void GtkWebWindow::destroy() {
  if (destroyed_) return;
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  if (!self->settings_.navigation_handler) return FALSE;
  // Subframe navigations arrive here as well (see engine_compat.h).
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto url = Url::parse(uri != nullptr ? uri : "");
  if (!url) return FALSE;  // the engine decides; an unparsable address never reaches the handler
  // A copy, so the handler stays whole for the call even if its window goes away meanwhile.
  NavigationHandler handler = self->settings_.navigation_handler;
  if (handler(*url) == NavigationDecision::cancel) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* GtkWebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  WebKitWebView* view = self->events_.new_window_requested(*self, action);
  return view != nullptr ? GTK_WIDGET(view) : nullptr;
}

void GtkWebWindow::on_title(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (!self->settings_.title_change_handler) return;
  const char* title = webkit_web_view_get_title(self->web_view_.get());
  TitleChangeHandler handler = self->settings_.title_change_handler;
  handler(self->source(), title != nullptr ? title : "");
}

gboolean GtkWebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    self->last_press_ = Press{event->button, static_cast<gint>(event->x_root),
                              static_cast<gint>(event->y_root), event->time};
  }
  return FALSE;  // the page still gets the press
}

gboolean GtkWebWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // A drag asked for after the button went up would start from a press that has ended and
  // swallow the next one (the second press of a double click).
  if (self->last_press_ && self->last_press_->button == event->button) self->last_press_.reset();
  return FALSE;
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->events_.document_committed(*self);
}

void GtkWebWindow::on_inspector_closed(WebKitWebInspector*, gpointer data) {
  static_cast<GtkWebWindow*>(data)->devtools_open_ = false;
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (maximized != self->maximized_) {
    self->maximized_ = maximized;
    self->events_.maximized_changed(*self, maximized);
  }
  return FALSE;
}

void GtkWebWindow::on_page_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  self->events_.page_asked_to_close(*self);
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  return self->events_.close_allowed(*self) ? FALSE : TRUE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  if (self->destroyed_) return;
  self->destroyed_ = true;
  self->events_.window_destroyed(*self);  // may delete self
}

}  // namespace pane::gtk

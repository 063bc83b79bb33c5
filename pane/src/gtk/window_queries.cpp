#include "gtk/window_queries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>

namespace pane::gtk {
namespace {

using nlohmann::json;

json position(double x, double y) {
  return {{"x", static_cast<long long>(std::lround(x))},
          {"y", static_cast<long long>(std::lround(y))}};
}

json size(double width, double height) {
  return {{"width", static_cast<long long>(std::lround(width))},
          {"height", static_cast<long long>(std::lround(height))}};
}

json monitor(GdkMonitor* m) {
  if (m == nullptr) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(m);
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(m, &area);
  gdk_monitor_get_workarea(m, &work);
  const char* model = gdk_monitor_get_model(m);
  return {{"name", model != nullptr ? json(model) : json(nullptr)},
          {"position", position(area.x * scale, area.y * scale)},
          {"size", size(area.width * scale, area.height * scale)},
          {"work_area",
           {{"position", position(work.x * scale, work.y * scale)},
            {"size", size(work.width * scale, work.height * scale)}}},
          {"scale_factor", static_cast<double>(scale)}};
}

GdkDisplay* display_of(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

/// The monitor whose physical area holds the point, or nullptr.
GdkMonitor* monitor_at_physical(GdkDisplay* display, double x, double y) {
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    const int scale = gdk_monitor_get_scale_factor(m);
    GdkRectangle a{};
    gdk_monitor_get_geometry(m, &a);
    if (x >= a.x * scale && x < (a.x + a.width) * scale && y >= a.y * scale &&
        y < (a.y + a.height) * scale) {
      return m;
    }
  }
  return nullptr;
}

bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

std::string theme(GtkWindow* window) {
  GtkSettings* settings = gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(window)));
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  std::string theme_name = name != nullptr ? name : "";
  g_free(name);
  std::transform(theme_name.begin(), theme_name.end(), theme_name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Dark variants of a theme carry the word in their name ("Adwaita-dark").
  return prefer_dark || theme_name.find("dark") != std::string::npos ? "dark" : "light";
}

struct Context {
  GtkWindow* window;
  WebKitWebView* view;
  const json& args;
  int scale;
};

Result<json> answer(const Context& c, std::string_view what) {
  GtkWidget* widget = GTK_WIDGET(c.window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const double s = c.scale;
  if (what == "title") {
    const char* title = gtk_window_get_title(c.window);
    return json(title != nullptr ? title : "");
  }
  if (what == "scale_factor") return json(s);
  if (what == "inner_position" || what == "outer_position") {
    if (gdk == nullptr) return Error{"the window is not realized"};
    if (what == "inner_position") {
      int x = 0;
      int y = 0;
      gdk_window_get_origin(gdk, &x, &y);
      return position(x * s, y * s);
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return position(frame.x * s, frame.y * s);
  }
  if (what == "inner_size" || what == "webview_size") {
    GtkWidget* view = GTK_WIDGET(c.view);
    return size(gtk_widget_get_allocated_width(view) * s,
                gtk_widget_get_allocated_height(view) * s);
  }
  if (what == "outer_size") {
    if (gdk == nullptr) return Error{"the window is not realized"};
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return size(frame.width * s, frame.height * s);
  }
  if (what == "webview_position") {
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(c.view), widget, 0, 0, &x, &y);
    return position(x * s, y * s);
  }
  if (what == "is_fullscreen") return json(has_state(c.window, GDK_WINDOW_STATE_FULLSCREEN));
  if (what == "is_minimized") return json(has_state(c.window, GDK_WINDOW_STATE_ICONIFIED));
  if (what == "is_maximized") return json(has_state(c.window, GDK_WINDOW_STATE_MAXIMIZED));
  if (what == "is_always_on_top") return json(has_state(c.window, GDK_WINDOW_STATE_ABOVE));
  if (what == "is_focused") return json(gtk_window_is_active(c.window) != FALSE);
  if (what == "is_decorated") return json(gtk_window_get_decorated(c.window) != FALSE);
  // GTK has one flag for resizing and maximizing.
  if (what == "is_resizable" || what == "is_maximizable") {
    return json(gtk_window_get_resizable(c.window) != FALSE);
  }
  if (what == "is_minimizable") return json(true);
  if (what == "is_closable") return json(gtk_window_get_deletable(c.window) != FALSE);
  if (what == "is_visible") return json(gtk_widget_is_visible(widget) != FALSE);
  if (what == "is_enabled") return json(gtk_widget_is_sensitive(widget) != FALSE);
  if (what == "theme") return json(theme(c.window));

  GdkDisplay* display = display_of(c.window);
  if (what == "current_monitor") {
    if (gdk == nullptr) return json(nullptr);
    return monitor(gdk_display_get_monitor_at_window(display, gdk));
  }
  if (what == "primary_monitor") return monitor(gdk_display_get_primary_monitor(display));
  if (what == "available_monitors") {
    json all = json::array();
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) all.push_back(monitor(gdk_display_get_monitor(display, i)));
    return all;
  }
  if (what == "monitor_from_point") {
    const double x = c.args.value("x", 0.0);
    const double y = c.args.value("y", 0.0);
    return monitor(monitor_at_physical(display, x, y));
  }
  if (what == "cursor_position") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return Error{"there is no pointer"};
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = under != nullptr ? gdk_monitor_get_scale_factor(under) : 1;
    return position(x * scale, y * scale);
  }
  return Error{"unknown window query `" + std::string(what) + "`"};
}

}  // namespace

Result<nlohmann::json> query_window(GtkWindow* window, WebKitWebView* view, std::string_view what,
                                    const nlohmann::json& args) {
  return answer(Context{window, view, args, gtk_widget_get_scale_factor(GTK_WIDGET(window))}, what);
}

}  // namespace pane::gtk

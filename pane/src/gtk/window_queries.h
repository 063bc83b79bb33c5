// The answers of Runtime::query_window on GTK, read from GTK and GDK at the time of the question.
// Positions and sizes are GDK's logical pixels times the scale factor of the window, or of the
// monitor for monitors and the pointer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include <nlohmann/json.hpp>

#include "pane/result.h"

namespace pane::gtk {

/// One question (the names of Runtime::query_window) about `window` and the web view it holds.
/// On the main thread only.
Result<nlohmann::json> query_window(GtkWindow* window, WebKitWebView* view, std::string_view what,
                                    const nlohmann::json& args);

}  // namespace pane::gtk

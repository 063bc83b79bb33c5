// The real window layer: GTK 3 windows, one WebKitWebView each, the GLib main loop.
#pragma once

#include <memory>

#include "pane/runtime.h"

namespace pane {

std::unique_ptr<Runtime> make_gtk_runtime();

}  // namespace pane

// The setup hook: runs once when the event loop starts.
#pragma once

#include "pane/app_handle.h"
#include "pane/result.h"

namespace morvo {

/// Starts the desktop-shortcut script, loads the download-folder state and builds the main
/// window on the service's site. Fails only when the main window cannot be built.
pane::Result<void> setup_app(const pane::AppHandle& app);

}  // namespace morvo

// The application's configuration, as the framework reads it from the context.
#pragma once

#include "pane/config.h"

namespace morvo {

/// The configuration from the compiled-in constants of config/app.json: identity texts, the
/// frontend folder, the global script API switch, security settings and bundle data. It declares
/// no window, no tray icon and no plugin settings. Cannot fail.
pane::AppConfiguration make_app_configuration();

}  // namespace morvo

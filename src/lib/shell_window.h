// The settings that the main window and every child window share.
#pragma once

#include "pane/web_window_builder.h"

namespace morvo {

/// Applies, in order: inner size, minimum inner size, no frame, centred, the shell's user agent,
/// the title-bar script for the main frame, `navigation`, and a download handler of its own.
void apply_shared_window_settings(pane::WebWindowBuilder& builder,
                                  pane::NavigationHandler navigation);

}  // namespace morvo

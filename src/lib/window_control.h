// Window actions from the title bar: control-host navigations and the `window_control` command.
#pragma once

#include <string>
#include <string_view>

#include "pane/app_handle.h"
#include "pane/invoke.h"
#include "pane/url.h"
#include "pane/web_view.h"

namespace morvo {

/// A navigation to the control host becomes the action its path names, on the window `label`,
/// and is cancelled; every other navigation is allowed untouched. Errors are dropped.
pane::NavigationDecision handle_control_navigation(const pane::AppHandle& app,
                                                   std::string_view label, const pane::Url& url);

/// The main window's navigation handler: its own handle, the label "main".
pane::NavigationHandler main_navigation_handler(pane::AppHandle app);

/// A child window's navigation handler: its own handle and its own copy of the label.
pane::NavigationHandler child_navigation_handler(pane::AppHandle app, std::string label);

/// The application's invoke handler: serves `window_control` with the text argument `action`;
/// answers false for every other command.
bool window_control(pane::InvokeRequest request);

}  // namespace morvo

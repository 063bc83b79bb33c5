// What the installed WebKitGTK can and cannot tell us, in one place.
#pragma once

#include <webkit2/webkit2.h>

namespace pane::gtk {

// decide-policy raises NAVIGATION_ACTION for subframe navigations too, and the UI-process API
// offers no way to tell them from top-level ones: webkit_navigation_action_get_frame_name names
// a link's *target* ("_blank"), and WebKitFrame with webkit_frame_is_main_frame exists only in
// web-process extensions. So the navigation handler also sees subframe navigations.
inline constexpr bool kEngineTellsMainFrameNavigations = false;

#if WEBKIT_CHECK_VERSION(2, 55, 0)
#warning "newer WebKitGTK: check whether a navigation action now tells its frame apart"
#endif

}  // namespace pane::gtk

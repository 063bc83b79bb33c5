// The page-to-host command bridge on WebKitGTK: the page API script in the page's world, the
// sender in an isolated world of the top frame, and the IPC scheme that receives calls.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "pane/runtime.h"

namespace pane::gtk {

/// The custom scheme that carries page calls ("pane-ipc").
inline constexpr const char* kIpcScheme = "pane-ipc";

/// Registers the IPC scheme on `context` once per process. `label_of` gives the label of a web
/// view of this runtime (empty when unknown); calls go to `host` with `invoke_key` checked there.
void register_ipc_scheme(WebKitWebContext* context, RuntimeHost& host,
                         std::function<std::string(WebKitWebView*)> label_of);

/// Adds the page API and the isolated-world sender to a web view's content manager.
void attach_bridge_scripts(WebKitUserContentManager* manager, const std::string& invoke_key,
                           const AppContext& context);

}  // namespace pane::gtk

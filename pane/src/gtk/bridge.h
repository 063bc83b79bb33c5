// The page-to-host command bridge on WebKitGTK: the page API script in the page's world, the
// sender in an isolated world of the top frame, and the IPC scheme that receives calls.
//
// The road of one call: window.__PANE__.invoke (page world, any frame) hands the call to the
// sender on the document; the sender, present in the top frame only and alone holding the
// invoke key, sends it as a script message with reply to a handler of its own world (after its
// document greeted the host once through pane-ipc://localhost/greet, which tells it the web
// view's identity to put into each message); the handler checks the transport (ipc_call.h) and
// passes the call to the RuntimeHost, whose answer completes the message. A POST of the call to
// pane-ipc://localhost/ takes the same road.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "pane/context.h"
#include "pane/runtime.h"

namespace pane::gtk {

/// The custom scheme that carries page calls ("pane-ipc").
inline constexpr const char* kIpcScheme = "pane-ipc";
/// The isolated script world of the sender.
inline constexpr const char* kBridgeWorld = "pane-bridge";

/// Registers the IPC scheme on `context` (once per context; later calls do nothing). `label_of`
/// gives the label of a web view of this runtime (empty when unknown); calls go to `host`, which
/// checks the invoke key, and must outlive every request of `context`. Answers may come from
/// any thread; they complete on the main context.
void register_ipc_scheme(WebKitWebContext* context, RuntimeHost& host,
                         std::function<std::string(WebKitWebView*)> label_of);

/// Adds the page API scripts of `context` (page world, every frame) and the sender holding
/// `invoke_key` (isolated world, top frame only) to a content manager, both at document start,
/// and the sender's message handler (isolated world only), whose calls go to the host given to
/// register_ipc_scheme() for `web_context` (which must have been called; else a fatal error).
/// Attaching twice to one manager (related views share it) does no harm.
void attach_bridge_scripts(WebKitWebContext* web_context, WebKitUserContentManager* manager,
                           const std::string& invoke_key, const AppContext& context);

/// Hands one message of the host (a JSON text, see pane/events.h) to the page API of the top
/// frame's current document, through its sender, which passes it on only when that document's
/// identity is `document` (which must pass pane::is_document_identity; anything else is a fatal
/// error). Nothing arrives when the document is another one or has no sender (a page still
/// loading, "about:blank"); the engine gives no answer either way.
void deliver_to_page(WebKitWebView* view, std::string_view document, std::string_view message_json);

/// The sender's script text with `invoke_key` filled in. The key must be lowercase hex, so that
/// it cannot end the string literal it lands in; any other key is a fatal error.
std::string bridge_world_script(std::string_view invoke_key);

}  // namespace pane::gtk

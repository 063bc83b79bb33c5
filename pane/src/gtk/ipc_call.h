// The transport check of one request to the IPC scheme or one script message of the sender:
// which page call it carries, or why it is dropped. Pure: the handlers read the request or the
// message and the calling web view, this decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pane/result.h"
#include "pane/runtime.h"

namespace pane::gtk {

/// The request header that carries the invoke key.
inline constexpr const char* kKeyHeader = "X-Pane-Key";
/// The request header that carries the sending document's URL (location.href).
inline constexpr const char* kDocumentUrlHeader = "X-Pane-Url";
/// The request header that carries the sending document's identity (pane/bridge.h).
inline constexpr const char* kDocumentHeader = "X-Pane-Document";
/// The response header that tells a resolved answer ("true") from a rejected one ("false").
inline constexpr const char* kResolvedHeader = "X-Pane-Resolved";

/// One request as the scheme handler received it, before any check.
struct IpcRequest {
  std::string method;
  /// Absent passes on as an empty key, which the host drops as a wrong one.
  std::optional<std::string> key;
  /// Set by the engine: the origin of the frame that made the request.
  std::optional<std::string> origin;
  /// Set by the sender: the URL of the document that made the call.
  std::optional<std::string> document_url;
  /// Set by the sender: the identity it chose for its document.
  std::optional<std::string> document;
  /// The calling web view's label; empty when the request came from no web view of ours.
  std::string webview_label;
  /// The calling web view's current main-document URI.
  std::string webview_uri;
  /// The body, read up to one byte past the limit so an oversized call is still recognised.
  std::string body;
};

/// The page call that `request` carries. An error means the request is dropped unanswered; its
/// text says why and never holds the key.
///
/// A call is accepted only from a POST of one of our web views, whose engine-set Origin equals
/// both the origin of the document URL it names and the origin of the document the web view
/// shows now: a cross-origin frame cannot pass, and a call is never attributed to a document
/// that has replaced its sender. A document identity, when the request names one, must be well
/// formed; the host drops a call without one after its key check.
Result<PageCall> accept_ipc_request(IpcRequest request);

/// One script message of the sender: "<key>\n<web view>\n<document>\n<document URL>\n<body>".
struct BridgeMessage {
  std::string key;
  /// The web view's identity, as the host answered the document's greeting.
  std::string webview;
  std::string document;
  std::string document_url;
  std::string body;
};

/// The parts of a message text; an error when it does not have them all.
Result<BridgeMessage> split_bridge_message(std::string_view text);

/// The page call that `message` carries, sent by the web view `webview_label` (empty when its
/// identity named no web view of ours) that now shows `webview_uri`. An error means the message
/// is dropped unanswered.
///
/// Only the top frame's sender can send a message (its handler exists in the sender's world
/// alone), so the frame is the top one by construction; the call is accepted when the document
/// URL it names has the origin of the document the web view shows now, so it is never
/// attributed to a document that has replaced its sender. A document identity, when named, must
/// be well formed; the key and the presence of the identity are checked by the host.
Result<PageCall> accept_bridge_message(BridgeMessage message, std::string webview_label,
                                       const std::string& webview_uri);

}  // namespace pane::gtk

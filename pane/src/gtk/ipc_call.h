// The transport check of one request to the IPC scheme: which page call it carries, or why it
// is dropped. Pure: the scheme handler reads the request and the calling web view into an
// IpcRequest, this decides.
#pragma once

#include <optional>
#include <string>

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
/// that has replaced its sender. The request must name its document's identity, which the
/// host hands back with what it delivers to that document. The key itself is checked by the
/// host.
Result<PageCall> accept_ipc_request(IpcRequest request);

}  // namespace pane::gtk

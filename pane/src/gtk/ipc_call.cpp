#include "ipc_call.h"

#include "pane/bridge.h"
#include "pane/url.h"

namespace pane::gtk {
namespace {

/// The origin the engine gives a document at `url` and sends as its `Origin`: scheme, host and
/// port, also for the registered local scheme ("pane://localhost"), whose standard origin is
/// opaque; nothing for documents with an opaque origin ("about:blank", "data:", files).
std::optional<std::string> tuple_origin(const std::string& url) {
  auto parsed = Url::parse(url);
  if (!parsed || parsed->scheme() == "file") return std::nullopt;
  return parsed->host_origin();
}

/// Why a document of the origin `document_origin` is not the main document of a web view that
/// shows `webview_uri`, when it is not.
std::optional<std::string> not_the_main_document(const std::optional<std::string>& document_origin,
                                                 const std::string& webview_uri) {
  if (!document_origin || tuple_origin(webview_uri) != document_origin) {
    return "the sending document is not the web view's main document";
  }
  return std::nullopt;
}

}  // namespace

Result<PageCall> accept_ipc_request(IpcRequest request) {
  if (request.method != "POST") return Error{"not a POST"};
  if (request.webview_label.empty()) return Error{"no web view of this application sent it"};
  if (!request.origin || !request.document_url) return Error{"no sending document"};
  if (request.document && !is_document_identity(*request.document)) {
    return Error{"the identity of the sending document is malformed"};
  }
  const auto document_origin = tuple_origin(*request.document_url);
  if (!document_origin || *document_origin != *request.origin) {
    return Error{"the sending frame is not the document it names"};
  }
  if (auto why = not_the_main_document(document_origin, request.webview_uri)) return Error{*why};
  return PageCall{std::move(request.webview_label), std::move(*request.document_url),
                  std::move(request.document).value_or(std::string()),
                  std::move(request.key).value_or(std::string()), std::move(request.body)};
}

Result<BridgeMessage> split_bridge_message(std::string_view text) {
  std::string_view fields[4];
  for (auto& field : fields) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return Error{"the message lacks its header lines"};
    field = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  return BridgeMessage{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                       std::string(fields[3]), std::string(text)};
}

Result<PageCall> accept_bridge_message(BridgeMessage message, std::string webview_label,
                                       const std::string& webview_uri) {
  if (webview_label.empty()) return Error{"no web view of this application sent it"};
  if (!message.document.empty() && !is_document_identity(message.document)) {
    return Error{"the identity of the sending document is malformed"};
  }
  if (auto why = not_the_main_document(tuple_origin(message.document_url), webview_uri)) {
    return Error{*why};
  }
  return PageCall{std::move(webview_label), std::move(message.document_url),
                  std::move(message.document), std::move(message.key), std::move(message.body)};
}

}  // namespace pane::gtk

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

}  // namespace

Result<PageCall> accept_ipc_request(IpcRequest request) {
  if (request.method != "POST") return Error{"not a POST"};
  if (request.webview_label.empty()) return Error{"no web view of this application sent it"};
  if (!request.origin || !request.document_url) return Error{"no sending document"};
  if (!request.document || !is_document_identity(*request.document)) {
    return Error{"no identity of the sending document"};
  }
  const auto document_origin = tuple_origin(*request.document_url);
  if (!document_origin || *document_origin != *request.origin) {
    return Error{"the sending frame is not the document it names"};
  }
  if (tuple_origin(request.webview_uri) != document_origin) {
    return Error{"the sending document is not the web view's main document"};
  }
  return PageCall{std::move(request.webview_label), std::move(*request.document_url),
                  std::move(*request.document), std::move(request.key).value_or(std::string()),
                  std::move(request.body)};
}

}  // namespace pane::gtk

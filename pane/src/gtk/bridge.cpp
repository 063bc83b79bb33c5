#include "bridge.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "glib_ptr.h"
#include "ipc_call.h"
#include "main_tasks.h"
#include "pane/bridge.h"
#include "pane/fatal.h"
#include "pane/random.h"

namespace pane::embedded {
extern const std::string_view bridge_world_js;
}

namespace pane::gtk {
namespace {

using UserScriptPtr = UniqueHandle<WebKitUserScript, webkit_user_script_unref>;

constexpr const char* kKeyPlaceholder = "@PANE_INVOKE_KEY@";
/// Marks a web context whose IPC scheme is registered, and a content manager that has the
/// bridge's scripts.
constexpr const char* kRegisteredMark = "pane-ipc-registered";
constexpr const char* kAttachedMark = "pane-bridge-attached";
/// The sender's script-message handler, registered for its world only.
constexpr const char* kMessageHandler = "pane";

// --- the main context --------------------------------------------------------------------------

bool on_main_context() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

/// Runs `task` on the main context: at once when already there, else through the main loop.
void run_on_main(std::function<void()> task) {
  if (on_main_context()) {
    task();
  } else {
    post_to_main(std::move(task));
  }
}

// --- one request waiting for its answer ----------------------------------------------------------

/// Completes one IPC request exactly once. A request that gets no answer (a dropped call) fails
/// when its last reference goes, so the engine never keeps it open; the page's sender then
/// leaves the call unsettled. Lives and dies on the main context.
class PendingCall {
 public:
  PendingCall(WebKitURISchemeRequest* request, std::string origin)
      : request_(GObjectPtr<WebKitURISchemeRequest>::ref(request)), origin_(std::move(origin)) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    if (request_) fail(request_.get());
  }

  void answer(bool resolved, std::string payload) {
    if (!request_) return;
    auto request = std::move(request_);
    const gsize size = payload.size();
    auto* owned = new std::string(std::move(payload));
    g_bytes_ptr bytes(g_bytes_new_with_free_func(owned->data(), size, destroy_string, owned));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin_.c_str());
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", kResolvedHeader);
    soup_message_headers_append(headers, kResolvedHeader, resolved ? "true" : "false");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
    webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
  }

  static void fail(WebKitURISchemeRequest* request) {
    g_error_ptr error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "page call dropped"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }

 private:
  static void destroy_string(gpointer data) { delete static_cast<std::string*>(data); }

  GObjectPtr<WebKitURISchemeRequest> request_;
  std::string origin_;
};

/// Completes one script message exactly once, with "1:<JSON>" or "0:<JSON>"; an unanswered one
/// (a dropped call) is answered with an error when its last reference goes, which the sender
/// takes as a drop. Lives and dies on the main context.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::ref(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (reply_) webkit_script_message_reply_return_error_message(reply_.get(), "page call dropped");
  }

  void answer(bool resolved, std::string payload) {
    if (!reply_) return;
    auto reply = std::move(reply_);
    payload.insert(0, resolved ? "1:" : "0:");
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), payload.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }

 private:
  UniqueHandle<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

/// Shared by the copies of one reply; released (and so failed when unanswered) on the main
/// context whichever thread lets go last.
template <class Pending>
std::shared_ptr<Pending> share_pending(std::unique_ptr<Pending> call) {
  return std::shared_ptr<Pending>(call.release(),
                                  [](Pending* p) { run_on_main([p] { delete p; }); });
}

/// The reply to give the host for a call whose answer completes `pending`.
template <class Pending>
PageReply reply_through(std::shared_ptr<Pending> pending) {
  return [pending = std::move(pending)](bool resolved, std::string payload) {
    run_on_main([pending, resolved, payload = std::move(payload)]() mutable {
      pending->answer(resolved, std::move(payload));
    });
  };
}

// --- which web view a message came from ------------------------------------------------------

/// A random identity for each web view that greeted, which its documents' senders put into
/// their messages; an identity is forgotten with its web view. Main context only.
class ViewIdentities {
 public:
  ViewIdentities() = default;
  ViewIdentities(const ViewIdentities&) = delete;
  ViewIdentities& operator=(const ViewIdentities&) = delete;
  ~ViewIdentities() {
    for (auto& [identity, view] : views_) g_object_weak_unref(G_OBJECT(view), forget, this);
  }

  const std::string& of(WebKitWebView* view) {
    for (const auto& [identity, known] : views_) {
      if (known == view) return identity;
    }
    g_object_weak_ref(G_OBJECT(view), forget, this);
    return views_.emplace(random_hex(16), view).first->first;
  }

  WebKitWebView* find(const std::string& identity) const {
    auto it = views_.find(identity);
    return it != views_.end() ? it->second : nullptr;
  }

 private:
  static void forget(gpointer data, GObject* gone) {
    std::erase_if(static_cast<ViewIdentities*>(data)->views_,
                  [&](const auto& entry) { return G_OBJECT(entry.second) == gone; });
  }

  std::map<std::string, WebKitWebView*> views_;
};

// --- reading a request ---------------------------------------------------------------------------

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

/// The body, at most `limit` + 1 bytes of it; nothing when it cannot be read.
std::optional<std::string> read_bounded(WebKitURISchemeRequest* request, std::size_t limit) {
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  std::string body;
  if (!stream) return body;
  char buffer[64 * 1024];
  while (body.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - body.size());
    g_error_ptr error;
    const gssize got = g_input_stream_read(stream.get(), buffer, want, nullptr, error.out());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  return body;
}

struct IpcScheme {
  RuntimeHost& host;
  std::function<std::string(WebKitWebView*)> label_of;
  /// Set once the sender's scripts are attached; the greeting must carry it.
  std::string invoke_key;
  ViewIdentities views;
};

/// Answers a greeting with the calling web view's identity.
void answer_greeting(WebKitURISchemeRequest* request, const std::string& identity,
                     const std::string& origin) {
  auto* owned = new std::string(identity);
  g_bytes_ptr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(identity.size())));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

bool same_key(const std::string& a, const std::string& b) {
  return !a.empty() && a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

/// Drops a request unanswered, with a line on standard error that names no key.
void drop(WebKitURISchemeRequest* request, const std::string& label, const std::string& reason) {
  print_error_line("pane: dropped a page call from web view '" + label + "': " + reason);
  PendingCall::fail(request);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& scheme = *static_cast<IpcScheme*>(data);
  IpcRequest in;
  if (const char* method = webkit_uri_scheme_request_get_http_method(request)) in.method = method;
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    in.webview_label = scheme.label_of(view);
    if (const char* uri = webkit_web_view_get_uri(view)) in.webview_uri = uri;
  }
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  in.key = header(headers, kKeyHeader);
  in.origin = header(headers, "Origin");
  in.document_url = header(headers, kDocumentUrlHeader);
  in.document = header(headers, kDocumentHeader);
  if (in.method == "POST") {
    auto body = read_bounded(request, kMaxCallBodyBytes);
    if (!body) {
      drop(request, in.webview_label, "the body cannot be read");
      return;
    }
    in.body = std::move(*body);
  }
  const std::string label = in.webview_label;
  std::string origin = in.origin.value_or(std::string());
  auto call = accept_ipc_request(std::move(in));
  if (!call) {
    drop(request, label, call.error().message);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path != nullptr && std::string_view(path) == "/greet") {
    // The same checks as a call; the answer names the web view that the request came from.
    if (!same_key(call->key, scheme.invoke_key)) {
      drop(request, label, "a greeting with a wrong invoke key");
      return;
    }
    answer_greeting(request, scheme.views.of(webkit_uri_scheme_request_get_web_view(request)),
                    origin);
    return;
  }
  auto pending = share_pending(std::make_unique<PendingCall>(request, std::move(origin)));
  scheme.host.on_page_call(std::move(*call), reply_through(std::move(pending)));
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& scheme = *static_cast<IpcScheme*>(data);
  Result<BridgeMessage> message = Error{"the message is not a text"};
  if (jsc_value_is_string(value)) {
    g_str_ptr text(jsc_value_to_string(value));
    message = split_bridge_message(text.get());
  }
  std::string label;
  std::string uri;
  if (message) {
    if (WebKitWebView* view = scheme.views.find(message->webview)) {
      label = scheme.label_of(view);
      if (const char* current = webkit_web_view_get_uri(view)) uri = current;
    }
  }
  auto call = message ? accept_bridge_message(std::move(*message), label, uri)
                      : Result<PageCall>(message.error());
  if (!call) {
    print_error_line("pane: dropped a page call from web view '" + label +
                     "': " + call.error().message);
    webkit_script_message_reply_return_error_message(reply, "page call dropped");
    return TRUE;
  }
  auto pending = share_pending(std::make_unique<PendingReply>(reply, jsc_value_get_context(value)));
  scheme.host.on_page_call(std::move(*call), reply_through(std::move(pending)));
  return TRUE;
}

}  // namespace

std::string bridge_world_script(std::string_view invoke_key) {
  const bool hex =
      !invoke_key.empty() && std::all_of(invoke_key.begin(), invoke_key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      });
  if (!hex) fatal_error("the invoke key is not lowercase hex");
  std::string text(embedded::bridge_world_js);
  const auto at = text.find(kKeyPlaceholder);
  if (at == std::string::npos || text.find(kKeyPlaceholder, at + 1) != std::string::npos) {
    fatal_error("the bridge's sender script has no single key placeholder");
  }
  text.replace(at, std::string_view(kKeyPlaceholder).size(), invoke_key);
  return text;
}

void register_ipc_scheme(WebKitWebContext* context, RuntimeHost& host,
                         std::function<std::string(WebKitWebView*)> label_of) {
  if (g_object_get_data(G_OBJECT(context), kRegisteredMark) != nullptr) return;
  auto* scheme = new IpcScheme{host, std::move(label_of), {}, {}};
  g_object_set_data(G_OBJECT(context), kRegisteredMark, scheme);
  // Secure, so https pages may call it; CORS-enabled, so their fetch reaches it with its headers.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
  webkit_web_context_register_uri_scheme(
      context, kIpcScheme, on_ipc_request, scheme,
      [](gpointer data) { delete static_cast<IpcScheme*>(data); });
}

void attach_bridge_scripts(WebKitWebContext* web_context, WebKitUserContentManager* manager,
                           const std::string& invoke_key, const AppContext& context) {
  if (g_object_get_data(G_OBJECT(manager), kAttachedMark) != nullptr) return;
  g_object_set_data(G_OBJECT(manager), kAttachedMark, GINT_TO_POINTER(1));
  auto* scheme = static_cast<IpcScheme*>(g_object_get_data(G_OBJECT(web_context), kRegisteredMark));
  if (scheme == nullptr) fatal_error("the bridge's scripts are attached before its scheme exists");
  scheme->invoke_key = invoke_key;
  // For the sender's world only: no page script and no frame can reach it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kMessageHandler,
                                                                         kBridgeWorld);
  g_signal_connect(manager,
                   (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_bridge_message), scheme);
  for (std::string_view script : injected_page_api_scripts(context)) {
    const std::string text(script);
    UserScriptPtr page(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
    webkit_user_content_manager_add_script(manager, page.get());
  }
  const std::string sender_text = bridge_world_script(invoke_key);
  UserScriptPtr sender(webkit_user_script_new_for_world(
      sender_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, sender.get());
}

void deliver_to_page(WebKitWebView* view, std::string_view document,
                     std::string_view message_json) {
  if (!is_document_identity(document)) fatal_error("a delivery names no document identity");
  // String literals, whatever the text holds; the sender hands it on to the page API only when
  // its own document is the one named.
  const std::string script = "globalThis.__paneBridgeDeliver('" + std::string(document) + "'," +
                             nlohmann::json(std::string(message_json))
                                 .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
                             ")";
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace pane::gtk

// The transport check of the IPC scheme: which requests carry a page call to the host.
#include "gtk/ipc_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pane::gtk {
namespace {

IpcRequest service_call() {
  IpcRequest r;
  r.method = "POST";
  r.key = "0123abcd";
  r.origin = "https://www.morvo.example";
  r.document_url = "https://www.morvo.example/tools?x=1#top";
  r.document = "0123456789abcdef0123456789abcdef";
  r.webview_label = "main";
  r.webview_uri = "https://www.morvo.example/tools?x=1";
  r.body = R"({"cmd":"plugin:app|name","args":{}})";
  return r;
}

TEST(IpcCallTest, AServicePageCallPassesWithItsDocumentAndBody) {
  auto call = accept_ipc_request(service_call());
  ASSERT_TRUE(call) << call.error().message;
  EXPECT_EQ(call->webview_label, "main");
  EXPECT_EQ(call->document_url, "https://www.morvo.example/tools?x=1#top");
  EXPECT_EQ(call->document, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(call->key, "0123abcd");
  EXPECT_EQ(call->body, R"({"cmd":"plugin:app|name","args":{}})");
}

struct TransportCase {
  const char* name;
  std::function<void(IpcRequest&)> change;
  bool accepted;
};

class TransportTest : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportTest, AcceptsOnlyTheTopDocumentOfOurWebView) {
  IpcRequest request = service_call();
  GetParam().change(request);
  auto call = accept_ipc_request(std::move(request));
  EXPECT_EQ(call.ok(), GetParam().accepted) << (call ? "accepted" : call.error().message);
  if (!call) {
    EXPECT_EQ(call.error().message.find("0123abcd"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TransportTest,
    ::testing::Values(
        TransportCase{"LocalPage",
                      [](IpcRequest& r) {
                        r.origin = "pane://localhost";
                        r.document_url = "pane://localhost/index.html";
                        r.webview_uri = "pane://localhost/index.html";
                      },
                      true},
        // The local scheme's standard origin is opaque; the engine names it by scheme and host,
        // and only that exact pair passes.
        TransportCase{"LocalPageWithOpaqueOrigin",
                      [](IpcRequest& r) {
                        r.origin = "null";
                        r.document_url = "pane://localhost/index.html";
                        r.webview_uri = "pane://localhost/index.html";
                      },
                      false},
        TransportCase{"LocalOriginNamingAServiceDocument",
                      [](IpcRequest& r) { r.origin = "pane://localhost"; }, false},
        TransportCase{"LocalSchemeOtherHost",
                      [](IpcRequest& r) {
                        r.origin = "pane://localhost";
                        r.document_url = "pane://other/index.html";
                        r.webview_uri = "pane://other/index.html";
                      },
                      false},
        TransportCase{"LocalPageInAServiceWebView",
                      [](IpcRequest& r) {
                        r.origin = "pane://localhost";
                        r.document_url = "pane://localhost/index.html";
                      },
                      false},
        // Same origin, another path: the document moved within its site (pushState, a link).
        TransportCase{"AnotherPathOfTheSameSite",
                      [](IpcRequest& r) { r.webview_uri = "https://www.morvo.example/other"; },
                      true},
        // The host drops a missing key as a wrong one, and says so.
        TransportCase{"NoKey", [](IpcRequest& r) { r.key.reset(); }, true},
        TransportCase{"Get", [](IpcRequest& r) { r.method = "GET"; }, false},
        TransportCase{"Options", [](IpcRequest& r) { r.method = "OPTIONS"; }, false},
        TransportCase{"NoWebViewOfOurs", [](IpcRequest& r) { r.webview_label.clear(); }, false},
        TransportCase{"NoOrigin", [](IpcRequest& r) { r.origin.reset(); }, false},
        TransportCase{"NoDocumentUrl", [](IpcRequest& r) { r.document_url.reset(); }, false},
        // The identity goes back into a script, so only its exact form passes.
        TransportCase{"NoDocumentIdentity", [](IpcRequest& r) { r.document.reset(); }, false},
        TransportCase{"ShortDocumentIdentity", [](IpcRequest& r) { r.document = "0123abcd"; },
                      false},
        TransportCase{"UppercaseDocumentIdentity",
                      [](IpcRequest& r) { r.document = "0123456789ABCDEF0123456789ABCDEF"; },
                      false},
        TransportCase{"QuoteInDocumentIdentity",
                      [](IpcRequest& r) { r.document = "0123456789abcdef0123456789abcd')"; },
                      false},
        // A cross-origin frame naming its own document, or claiming the top document.
        TransportCase{"CrossOriginFrame",
                      [](IpcRequest& r) {
                        r.origin = "https://ads.example";
                        r.document_url = "https://ads.example/frame.html";
                      },
                      false},
        TransportCase{"CrossOriginFrameClaimingTheTop",
                      [](IpcRequest& r) { r.origin = "https://ads.example"; }, false},
        // The web view shows another site now: the sender's document was replaced.
        TransportCase{"ReplacedDocument",
                      [](IpcRequest& r) { r.webview_uri = "https://elsewhere.example/"; }, false},
        TransportCase{"WebViewAtBlank", [](IpcRequest& r) { r.webview_uri = "about:blank"; },
                      false},
        TransportCase{"OtherPort",
                      [](IpcRequest& r) { r.origin = "https://www.morvo.example:8443"; }, false},
        TransportCase{"PlainHttp", [](IpcRequest& r) { r.origin = "http://www.morvo.example"; },
                      false},
        TransportCase{"Subdomain", [](IpcRequest& r) { r.origin = "https://a.www.morvo.example"; },
                      false},
        // Documents with opaque origins never pass, even when everything agrees.
        TransportCase{"OpaqueBlank",
                      [](IpcRequest& r) {
                        r.origin = "null";
                        r.document_url = "about:blank";
                        r.webview_uri = "about:blank";
                      },
                      false},
        TransportCase{"OpaqueData",
                      [](IpcRequest& r) {
                        r.origin = "null";
                        r.document_url = "data:text/html,hi";
                        r.webview_uri = "data:text/html,hi";
                      },
                      false},
        TransportCase{"File",
                      [](IpcRequest& r) {
                        r.origin = "file://";
                        r.document_url = "file:///tmp/page.html";
                        r.webview_uri = "file:///tmp/page.html";
                      },
                      false},
        TransportCase{"UnparsableDocumentUrl", [](IpcRequest& r) { r.document_url = "not a url"; },
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane::gtk

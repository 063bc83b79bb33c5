// The transport check of the IPC scheme: which requests carry a page call to the host.
#include "gtk/ipc_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pane::gtk {
namespace {

// Builds a request that passes every transport check: a POST with a key, an https origin whose
// site matches both the document URL and the web view URI, a 32-character lowercase hex document
// identity, a non-empty web view label and a JSON body. Each case below changes only a few fields
// of it, so the verdict belongs to that change.
IpcRequest service_call() {
  IpcRequest r;
  r.method = "POST";
  r.key = "0123abcd";
  r.origin = "https://www.morvo.example";
  // The document URL keeps a fragment the web view URI lacks, and the request is still accepted,
  // so the two need not be equal strings.
  r.document_url = "https://www.morvo.example/tools?x=1#top";
  // Exactly 32 lowercase hex characters; the cases below refuse a shorter value, uppercase letters
  // and a quote.
  r.document = "0123456789abcdef0123456789abcdef";
  r.webview_label = "main";
  r.webview_uri = "https://www.morvo.example/tools?x=1";
  r.body = R"({"cmd":"plugin:app|name","args":{}})";
  return r;
}

TEST(IpcCallTest, AServicePageCallPassesWithItsDocumentAndBody) {
  // The accepted call hands on label, full document URL with its fragment, identity, key and body
  // unchanged.
  auto call = accept_ipc_request(service_call());
  ASSERT_TRUE(call) << call.error().message;
  EXPECT_EQ(call->webview_label, "main");
  EXPECT_EQ(call->document_url, "https://www.morvo.example/tools?x=1#top");
  EXPECT_EQ(call->document, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(call->key, "0123abcd");
  EXPECT_EQ(call->body, R"({"cmd":"plugin:app|name","args":{}})");
}

// name becomes the test's suffix through the name generator at the end of the suite, change edits
// the baseline request in place, and accepted is the expected verdict.
struct TransportCase {
  const char* name;
  std::function<void(IpcRequest&)> change;
  bool accepted;
};

class TransportTest : public ::testing::TestWithParam<TransportCase> {};

// Besides the verdict, every refusal's message is checked for the key "0123abcd", so refusal text
// can be logged without the key in it.
TEST_P(TransportTest, AcceptsOnlyTheTopDocumentOfOurWebView) {
  IpcRequest request = service_call();
  GetParam().change(request);
  auto call = accept_ipc_request(std::move(request));
  // On a mismatch the output shows "accepted" or the refusal's message, whichever happened.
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
                        // The same local page refused only because its origin reads "null".
                        r.origin = "null";
                        r.document_url = "pane://localhost/index.html";
                        r.webview_uri = "pane://localhost/index.html";
                      },
                      false},
        TransportCase{"LocalOriginNamingAServiceDocument",
                      [](IpcRequest& r) { r.origin = "pane://localhost"; }, false},
        TransportCase{"LocalSchemeOtherHost",
                      [](IpcRequest& r) {
                        // Scheme pane but host "other": refused though all three fields agree with
                        // each other.
                        r.origin = "pane://localhost";
                        r.document_url = "pane://other/index.html";
                        r.webview_uri = "pane://other/index.html";
                      },
                      false},
        TransportCase{"LocalPageInAServiceWebView",
                      [](IpcRequest& r) {
                        // The web view URI still shows the service page, so a local document
                        // inside it is refused; the web view's current URI must agree with the
                        // sender's document.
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
        // The host drops a call without the identity after its key check; one that is there
        // goes back into a script, so only its exact form passes.
        TransportCase{"NoDocumentIdentity", [](IpcRequest& r) { r.document.reset(); }, true},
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
                        // The frame names its own document under its own origin; the web view
                        // shows the service site, so this is refused.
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
                        // about:blank with a "null" origin, refused though origin, document and
                        // web view agree.
                        r.origin = "null";
                        r.document_url = "about:blank";
                        r.webview_uri = "about:blank";
                      },
                      false},
        TransportCase{"OpaqueData",
                      [](IpcRequest& r) {
                        // A data: document with an opaque origin, refused the same way.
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

// --- script messages of the sender ------------------------------------------------------------

constexpr const char* kDocument = "0123456789abcdef0123456789abcdef";
// The web view identity that makes up a message's second line.
constexpr const char* kView = "fedcba9876543210fedcba9876543210";

// Joins the sender's fields with newlines in fixed order: key, web view identity, document
// identity, document URL, then the body last, so a body may itself contain newlines.
std::string message_text(const std::string& url, const std::string& body) {
  return std::string("0123abcd\n") + kView + "\n" + kDocument + "\n" + url + "\n" + body;
}

TEST(BridgeMessageTest, SplitsIntoItsLinesAndKeepsTheBodyWhole) {
  // The body holds an escaped "\n" inside its JSON string and ends with a real newline; both must
  // come back intact, so only the first four newlines split fields.
  auto message = split_bridge_message(message_text("https://www.morvo.example/tools?x=1#top",
                                                   "{\"cmd\":\"a\",\"args\":\"x\\ny\"}\n"));
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message->key, "0123abcd");
  EXPECT_EQ(message->webview, kView);
  EXPECT_EQ(message->document, kDocument);
  EXPECT_EQ(message->document_url, "https://www.morvo.example/tools?x=1#top");
  EXPECT_EQ(message->body, "{\"cmd\":\"a\",\"args\":\"x\\ny\"}\n");
  // Inputs with fewer than four newlines fail; the last has four fields and three newlines, no
  // separator before a body.
  for (const char* text : {"", "key", "key\nview\ndocument\nurl"}) {
    EXPECT_FALSE(split_bridge_message(text)) << text;
  }
}

// One message check: the document URL and identity go into the message, while label and web view
// URI stand for what the host looked up for the sending web view.
struct MessageCase {
  const char* name;
  std::string document_url;
  std::string document;
  std::string label;
  std::string webview_uri;
  bool accepted;
};

class BridgeMessageCheckTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(BridgeMessageCheckTest, AcceptsOnlyTheMainDocumentOfAKnownWebView) {
  const auto& c = GetParam();
  // Fields in order key, web view, document, document URL, body, as read back from the split
  // message above.
  BridgeMessage message{"0123abcd", kView, c.document, c.document_url, "{}"};
  // The label and the web view's current URI are passed apart from the message; an empty label
  // stands for a web view identity that named none of ours.
  auto call = accept_bridge_message(message, c.label, c.webview_uri);
  EXPECT_EQ(call.ok(), c.accepted) << (call ? "accepted" : call.error().message);
  // An accepted call carries the label passed in, not the web view identity from the message,
  // together with the message's own document, URL and key.
  if (call) {
    EXPECT_EQ(call->webview_label, c.label);
    EXPECT_EQ(call->document, c.document);
    EXPECT_EQ(call->document_url, c.document_url);
    EXPECT_EQ(call->key, "0123abcd");
  }
}

// The service page case uses label "child-1", so any known web view passes, not only "main"; the
// local page case passes with the same identity.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeMessageCheckTest,
    ::testing::Values(
        MessageCase{"ServicePage", "https://www.morvo.example/a#b", kDocument, "child-1",
                    "https://www.morvo.example/a", true},
        MessageCase{"LocalPage", "pane://localhost/index.html", kDocument, "main",
                    "pane://localhost/index.html", true},
        // The host drops it after the key check.
        MessageCase{"NoDocumentIdentity", "https://www.morvo.example/", "", "main",
                    "https://www.morvo.example/", true},
        MessageCase{"MalformedDocumentIdentity", "https://www.morvo.example/", "0123')", "main",
                    "https://www.morvo.example/", false},
        // The identity named no web view of ours (or one that is gone).
        MessageCase{"UnknownWebView", "https://www.morvo.example/", kDocument, "",
                    "https://www.morvo.example/", false},
        // The web view shows another site now: the sender's document was replaced.
        MessageCase{"ReplacedDocument", "https://www.morvo.example/", kDocument, "main",
                    "https://elsewhere.example/", false},
        MessageCase{"OpaqueDocument", "about:blank", kDocument, "main", "about:blank", false},
        MessageCase{"UnparsableDocumentUrl", "not a url", kDocument, "main", "not a url", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane::gtk

/*
 * Tests window_control through two routes: navigation to the control host, which
 * main_navigation_handler and child_navigation_handler intercept, and the window_control command a
 * local page invokes. The fixture builds a MockApp around window_control and opens a window
 * labelled main with the main handler. Each test then drives the mock runtime with navigate or
 * page_call and compares the window operations the runtime recorded. The runtime's failure fields,
 * fail_maximized_query and fail_operations, make the maximized-state query or the window
 * operations fail, so the tests can check how each route reports those failures.
 */
#include "lib/window_control.h"

#include <gtest/gtest.h>

#include "pane/testing/mock_runtime.h"
#include "pane/web_window_builder.h"

namespace morvo {
namespace {

using pane::NavigationDecision;
using pane::testing::MockApp;
using pane::testing::OperationRecord;

class WindowControlTest : public ::testing::Test {
 protected:
  // window_control is handed to the app here; the page_call tests below reach it by the command
  // name window_control. A fresh main window exists before every test body runs.
  WindowControlTest() : app_(pane::AppContext{}, window_control) {
    open("main", main_navigation_handler(app_.handle()));
  }

  // A failing create_window ends only this helper, because gtest fatal assertions return from the
  // current function.
  void open(const std::string& label, pane::NavigationHandler handler) {
    pane::WindowSettings settings;
    settings.label = label;
    settings.navigation_handler = std::move(handler);
    ASSERT_TRUE(runtime().create_window(std::move(settings)));
  }

  pane::testing::MockRuntime& runtime() { return app_.runtime(); }
  // Flattens each record into "label:operation", for example "main:close", so a whole sequence
  // compares as one vector in recorded order.
  std::vector<std::string> operations() {
    std::vector<std::string> names;
    for (const auto& r : runtime().operations) names.push_back(r.label + ":" + r.operation);
    return names;
  }

  MockApp app_;
};

// One control URL, the decision the handler must return for it, and the exact operations it must
// cause.
struct NavigationCase {
  const char* url;
  NavigationDecision decision;
  std::vector<std::string> operations;
};

class ControlUrlTest : public WindowControlTest,
                       public ::testing::WithParamInterface<NavigationCase> {};

// Each case runs on a new fixture, so the recorded operations come from this single navigation
// only.
TEST_P(ControlUrlTest, CarriesOutTheActionAndKeepsThePage) {
  const auto& c = GetParam();
  EXPECT_EQ(runtime().navigate("main", c.url), c.decision) << c.url;
  EXPECT_EQ(operations(), c.operations) << c.url;
}

const char* const kHost = "https://window-control.morvo.invalid";

// The cases show the rule the handler keeps. The host must equal the control host exactly,
// ignoring ASCII case. Slashes are stripped from both ends of the path, and the remainder must
// match drag, close, minimize or maximize byte for byte. Any URL on the control host is cancelled
// even when no action matches, and every other URL is allowed.
INSTANTIATE_TEST_SUITE_P(
    Paths, ControlUrlTest,
    ::testing::Values(
        NavigationCase{"https://window-control.morvo.invalid/drag?time=1",
                       NavigationDecision::cancel,
                       {"main:start_dragging"}},
        NavigationCase{"https://window-control.morvo.invalid/close?time=1",
                       NavigationDecision::cancel,
                       {"main:close"}},
        NavigationCase{"https://window-control.morvo.invalid/minimize?time=1",
                       NavigationDecision::cancel,
                       {"main:minimize"}},
        NavigationCase{"https://window-control.morvo.invalid/maximize?time=1",
                       NavigationDecision::cancel,
                       {"main:maximize"}},
        // Every slash at both ends goes, inner ones stay; nothing is decoded or case-folded.
        NavigationCase{"https://window-control.morvo.invalid//maximize//",
                       NavigationDecision::cancel,
                       {"main:maximize"}},
        NavigationCase{
            "https://window-control.morvo.invalid/maximize/now", NavigationDecision::cancel, {}},
        NavigationCase{
            "https://window-control.morvo.invalid/Maximize", NavigationDecision::cancel, {}},
        NavigationCase{
            "https://window-control.morvo.invalid/dr%61g", NavigationDecision::cancel, {}},
        NavigationCase{"https://window-control.morvo.invalid/", NavigationDecision::cancel, {}},
        NavigationCase{
            "https://window-control.morvo.invalid/%20drag", NavigationDecision::cancel, {}},
        // Scheme, port, query and fragment play no part; the host decides.
        NavigationCase{"http://window-control.morvo.invalid/minimize",
                       NavigationDecision::cancel,
                       {"main:minimize"}},
        NavigationCase{"https://window-control.morvo.invalid:8443/minimize#x",
                       NavigationDecision::cancel,
                       {"main:minimize"}},
        NavigationCase{"https://WINDOW-CONTROL.morvo.invalid/minimize",
                       NavigationDecision::cancel,
                       {"main:minimize"}},
        // Hosts that only contain the control host are ordinary pages.
        NavigationCase{
            "https://window-control.morvo.invalid.example/drag", NavigationDecision::allow, {}},
        NavigationCase{
            "https://a.window-control.morvo.invalid/drag", NavigationDecision::allow, {}},
        // A file URL's host is empty: the name is the path's first segment.
        NavigationCase{
            "file:///window-control.morvo.invalid/minimize", NavigationDecision::allow, {}},
        // A special URL's backslash separates path segments, as in the engine.
        NavigationCase{"https://window-control.morvo.invalid\\minimize",
                       NavigationDecision::cancel,
                       {"main:minimize"}},
        NavigationCase{"https://www.morvopdf.com/drag", NavigationDecision::allow, {}},
        NavigationCase{"about:blank", NavigationDecision::allow, {}},
        NavigationCase{"data:text/html,drag", NavigationDecision::allow, {}}));

// The handler asks the runtime whether the window is maximized and sends the opposite. First
// navigation: not maximized, so maximize. Second: maximized, so unmaximize.
TEST_F(WindowControlTest, MaximizeTogglesOnTheQuery) {
  runtime().navigate("main", std::string(kHost) + "/maximize");
  EXPECT_TRUE(runtime().window("main")->maximized);
  runtime().navigate("main", std::string(kHost) + "/maximize");
  EXPECT_FALSE(runtime().window("main")->maximized);
  EXPECT_EQ(operations(), (std::vector<std::string>{"main:maximize", "main:unmaximize"}));
}

// The window really is maximized, but the query fails, so the handler treats the state as not
// maximized and sends maximize.
TEST_F(WindowControlTest, FailingQueryMaximizesThroughTheUrl) {
  runtime().window("main")->maximized = true;
  runtime().fail_maximized_query = "query failed";
  EXPECT_EQ(runtime().navigate("main", std::string(kHost) + "/maximize"),
            NavigationDecision::cancel);
  EXPECT_EQ(operations(), std::vector<std::string>{"main:maximize"});
}

// On the navigation route a refused operation is not reported anywhere; the page is still kept.
TEST_F(WindowControlTest, FailingOperationIsDroppedAndStillCancels) {
  runtime().fail_operations = "refused";
  EXPECT_EQ(runtime().navigate("main", std::string(kHost) + "/minimize"),
            NavigationDecision::cancel);
}

// The child handler is bound to child-9, which has no window. Navigation in child-7 is cancelled,
// and no window, including child-7 itself, receives the close.
TEST_F(WindowControlTest, VanishedLabelCancelsWithoutAction) {
  open("child-7", child_navigation_handler(app_.handle(), "child-9"));
  EXPECT_EQ(runtime().navigate("child-7", std::string(kHost) + "/close"),
            NavigationDecision::cancel);
  EXPECT_TRUE(operations().empty());
}

// The handler acts on the label it was bound to. The runtime removes child-1 after the close,
// while main is untouched.
TEST_F(WindowControlTest, ChildHandlerActsOnItsOwnWindow) {
  open("child-1", child_navigation_handler(app_.handle(), "child-1"));
  runtime().navigate("child-1", std::string(kHost) + "/close");
  EXPECT_EQ(operations(), std::vector<std::string>{"child-1:close"});
  EXPECT_EQ(runtime().window("child-1"), nullptr);  // the queued close took effect
  EXPECT_NE(runtime().window("main"), nullptr);
}

// --- the invoke command ----------------------------------------------------------------------

const char* const kLocalPage = "pane://localhost/index.html";

// Arguments the page sends, whether the answer resolves, its payload (null on success, otherwise
// the error text), and the operations expected.
struct CommandCase {
  nlohmann::json args;
  bool resolved;
  nlohmann::json payload;
  std::vector<std::string> operations;
};

class WindowControlCommandTest : public WindowControlTest,
                                 public ::testing::WithParamInterface<CommandCase> {};

// has_value confirms that the call was answered before the answer's fields are read.
TEST_P(WindowControlCommandTest, AnswersThePage) {
  const auto& c = GetParam();
  auto answer = runtime().page_call("main", kLocalPage, "window_control", c.args);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->resolved, c.resolved) << answer->payload;
  EXPECT_EQ(answer->payload, c.payload);
  EXPECT_EQ(operations(), c.operations);
}

// Unlike the navigation route, the command does no trimming or case folding, and it echoes the
// rejected action verbatim. A missing key and a non-string value each give their own argument
// error.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowControlCommandTest,
    ::testing::Values(
        CommandCase{{{"action", "drag"}}, true, nullptr, {"main:start_dragging"}},
        CommandCase{{{"action", "minimize"}}, true, nullptr, {"main:minimize"}},
        CommandCase{{{"action", "maximize"}}, true, nullptr, {"main:maximize"}},
        CommandCase{{{"action", "close"}}, true, nullptr, {"main:close"}},
        CommandCase{{{"action", " drag"}}, false, "unknown window action:  drag", {}},
        CommandCase{{{"action", "Drag"}}, false, "unknown window action: Drag", {}},
        CommandCase{nlohmann::json::object(),
                    false,
                    "invalid argument `action` of command `window_control`: the key is missing",
                    {}},
        CommandCase{{{"action", 3}},
                    false,
                    "invalid argument `action` of command `window_control`: the value is not a "
                    "string",
                    {}}));

// The command route reports the query error to the page and sends no maximize at all, where the
// navigation route falls back to maximize.
TEST_F(WindowControlTest, CommandReportsQueryFailureAndSendsNothing) {
  runtime().fail_maximized_query = "the window state is unknown";
  auto answer = runtime().page_call("main", kLocalPage, "window_control", {{"action", "maximize"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->payload, "the window state is unknown");
  EXPECT_TRUE(operations().empty());
}

// The operation's own error text becomes the rejection payload.
TEST_F(WindowControlTest, CommandReportsOperationFailure) {
  runtime().fail_operations = "cannot minimize";
  auto answer = runtime().page_call("main", kLocalPage, "window_control", {{"action", "minimize"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->payload, "cannot minimize");
}

// Only the exact command name is handled. A near miss gets the runtime's not-found answer and
// causes no operation.
TEST_F(WindowControlTest, OtherApplicationCommandsAreNotFound) {
  auto answer = runtime().page_call("main", kLocalPage, "window_controls", {{"action", "drag"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->payload, "Command window_controls not found");
  EXPECT_TRUE(operations().empty());
}

// Builds the request by hand so that the body is raw bytes rather than named arguments. The
// responder keeps only a rejection. window_control still returns true, and the rejection travels
// through the responder.
TEST_F(WindowControlTest, RawBodyIsAnArgumentError) {
  pane::InvokeRequest request{"window_control",
                              pane::WebView(app_.handle(), "main"),
                              std::vector<std::uint8_t>{1, 2, 3},
                              {},
                              {}};
  std::optional<nlohmann::json> rejected;
  request.responder = pane::Responder([&](bool resolved, nlohmann::json payload) {
    if (!resolved) rejected = payload;
  });
  EXPECT_TRUE(window_control(std::move(request)));
  ASSERT_TRUE(rejected);
  EXPECT_EQ(*rejected,
            "invalid argument `action` of command `window_control`: the page sent a raw body "
            "instead of named arguments");
}

// The web view names a label with no window. The command is rejected with that message before any
// operation is sent.
TEST_F(WindowControlTest, CallingWebViewWithoutWindowIsRejected) {
  pane::InvokeRequest request{"window_control",
                              pane::WebView(app_.handle(), "gone"),
                              nlohmann::json{{"action", "drag"}},
                              {},
                              {}};
  std::optional<nlohmann::json> rejected;
  request.responder = pane::Responder([&](bool resolved, nlohmann::json payload) {
    if (!resolved) rejected = payload;
  });
  EXPECT_TRUE(window_control(std::move(request)));
  EXPECT_EQ(rejected, nlohmann::json("the calling web view is not the only web view of a window"));
  EXPECT_TRUE(operations().empty());
}

}  // namespace
}  // namespace morvo

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "group_harness.h"
#include "pane/events.h"
#include "pane/window.h"

namespace pane::testing {
namespace {

// One harness, with web views main and child-1, is shared by the helpers. Deliveries collect in
// the mock runtime until take_reached clears them.
class EventGroupTest : public ::testing::Test {
 protected:
  /// Listens from `webview` and answers the listener id.
  std::uint64_t listen_from(const char* webview, const char* event, int handler,
                            nlohmann::json target = nullptr) {
    nlohmann::json args = {{"event", event}, {"handler", handler}};
    // A null target is left out of the arguments, so the call is a plain listen on the page's own
    // label.
    if (!target.is_null()) args["target"] = std::move(target);
    auto answer = harness_.call("event|listen", args, webview);
    EXPECT_TRUE(answer.resolved) << answer.payload.dump();
    // Answers 0 when the payload is not an unsigned number; the expectation above has already
    // reported that failure.
    return answer.payload.is_number_unsigned() ? answer.payload.get<std::uint64_t>() : 0;
  }

  /// Every (web view, handler) that deliveries reached, and forgets the deliveries.
  std::set<std::string> take_reached() {
    std::set<std::string> reached;
    for (const auto& d : harness_.runtime().deliveries) {
      for (const auto& l : d.message["listeners"]) {
        // Each entry reads as label:handler, with the handler dumped as JSON, so handler 1 from
        // main becomes main:1.
        reached.insert(d.label + ":" + l["handler"].dump());
      }
    }
    // Clearing here lets the next emit be judged on its own deliveries.
    harness_.runtime().deliveries.clear();
    return reached;
  }

  GroupHarness harness_;
};

TEST_F(EventGroupTest, EmitHandsEachListeningPageOneMessage) {
  const auto a = listen_from("main", "saved", 1);
  const auto b = listen_from("child-1", "saved", 2);
  const auto c = listen_from("main", "saved", 3);
  listen_from("child-1", "other", 4);
  // Listener ids are distinct across both web views.
  EXPECT_TRUE(a != b && b != c && a != c);

  const nlohmann::json payload = {{"file", "report.pdf"}, {"pages", 3}};
  EXPECT_TRUE(Resolved(
      harness_.call("event|emit", {{"event", "saved"}, {"payload", payload}}, "child-1"), nullptr));

  const auto& deliveries = harness_.runtime().deliveries;
  // Listeners 1 and 3 in main and 2 in child-1 match, which gives two messages with main first.
  // The emitting page child-1 gets its own event, and listener 4, for another event, is reached by
  // nothing.
  ASSERT_EQ(deliveries.size(), 2u);
  EXPECT_EQ(deliveries[0].label, "main");
  EXPECT_EQ(
      deliveries[0].message,
      (nlohmann::json{{"kind", "event"},
                      {"event", "saved"},
                      {"payload", payload},
                      {"listeners", {{{"id", a}, {"handler", 1}}, {{"id", c}, {"handler", 3}}}}}));
  EXPECT_EQ(deliveries[1].label, "child-1");
  EXPECT_EQ(deliveries[1].message["listeners"], (nlohmann::json{{{"id", b}, {"handler", 2}}}));
  EXPECT_EQ(deliveries[1].message["payload"], payload);
}

TEST_F(EventGroupTest, EmitWithoutPayloadSendsNull) {
  listen_from("main", "ping", 1);
  // Emitted from main, the default web view, with no payload key at all.
  EXPECT_TRUE(Resolved(harness_.call("event|emit", {{"event", "ping"}}), nullptr));
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  EXPECT_TRUE(harness_.runtime().deliveries[0].message["payload"].is_null());
}

TEST_F(EventGroupTest, EmitToReachesTheListenersOfTheTarget) {
  listen_from("main", "e", 1);                                               // its own label
  listen_from("child-1", "e", 2);                                            // its own label
  listen_from("child-1", "e", 3, {{"kind", "Window"}, {"label", "main"}});   // main's window
  listen_from("main", "e", 4, {{"kind", "Webview"}, {"label", "child-1"}});  // child's web view
  listen_from("child-1", "e", 5, {{"kind", "Any"}});                         // everything
  // A WebviewWindow target on child-1. Below, both the Window target and the Webview target of
  // that label reach it.
  listen_from("main", "e", 6, {{"kind", "WebviewWindow"}, {"label", "child-1"}});
  struct Case {
    nlohmann::json target;  // null: plain emit
    std::set<std::string> reached;
  };
  // The six listeners registered above, as label:handler. A plain emit and an Any target reach all
  // of them, and a label given with Any is ignored.
  const std::set<std::string> all = {"main:1", "child-1:2", "child-1:3",
                                     "main:4", "child-1:5", "main:6"};
  const Case cases[] = {
      {nullptr, all},
      {{{"kind", "Any"}}, all},
      {{{"kind", "Any"}, {"label", "ignored"}}, all},
      {{{"kind", "AnyLabel"}, {"label", "main"}}, {"main:1", "child-1:3", "child-1:5"}},
      {{{"kind", "Window"}, {"label", "main"}}, {"main:1", "child-1:3", "child-1:5"}},
      {{{"kind", "Webview"}, {"label", "main"}}, {"main:1", "child-1:5"}},
      {{{"kind", "WebviewWindow"}, {"label", "main"}}, {"main:1", "child-1:3", "child-1:5"}},
      {{{"kind", "Window"}, {"label", "child-1"}}, {"child-1:2", "child-1:5", "main:6"}},
      {{{"kind", "Webview"}, {"label", "child-1"}}, {"child-1:2", "main:4", "child-1:5", "main:6"}},
      {"child-1", {"child-1:2", "main:4", "child-1:5", "main:6"}},
      {{{"kind", "AnyLabel"}, {"label", "nobody"}}, {"child-1:5"}},
  };
  // Each case emits from child-1, except the plain emit, which comes from main. Window main
  // reaches listener 3 but Webview main does not, because listener 3 asked for a window. Listener
  // 6 matches both kinds on child-1. A bare string label reaches the same set as the Webview
  // target of that label. AnyLabel on an unknown label reaches only the Any listener, 5.
  for (const auto& c : cases) {
    const auto answer =
        c.target.is_null()
            ? harness_.call("event|emit", {{"event", "e"}})
            : harness_.call("event|emit_to", {{"event", "e"}, {"target", c.target}}, "child-1");
    EXPECT_TRUE(Resolved(answer, nullptr)) << c.target.dump();
    // take_reached clears the deliveries, so each case is judged only on its own.
    EXPECT_EQ(take_reached(), c.reached) << c.target.dump();
  }
}

TEST_F(EventGroupTest, UnlistenRemovesOnlyTheCallersOwnListener) {
  const auto id = listen_from("main", "e", 1);
  const nlohmann::json args = {{"id", id}};
  // The id was registered by main, so unlisten from child-1 cannot find it; ids are looked up only
  // among the caller's own listeners.
  EXPECT_TRUE(Rejected(harness_.call("event|unlisten", args, "child-1"),
                       "event listener " + std::to_string(id) + " not found"));
  EXPECT_TRUE(
      Rejected(harness_.call("event|unlisten", {{"id", id}, {"event", "other"}}), "not found"));
  EXPECT_TRUE(Resolved(harness_.call("event|unlisten", {{"id", id}, {"event", "e"}}), nullptr));
  // Once removed, the id is gone, and the emit that follows reaches no one.
  EXPECT_TRUE(Rejected(harness_.call("event|unlisten", args), "not found"));
  EXPECT_TRUE(Resolved(harness_.call("event|emit", {{"event", "e"}}), nullptr));
  EXPECT_TRUE(harness_.runtime().deliveries.empty());
}

TEST_F(EventGroupTest, ListenersGoWithTheirWebView) {
  listen_from("child-1", "e", 1);
  // Destroying child-1 and creating it again under the same label gives a web view without the old
  // listener.
  harness_.runtime().destroy_window("child-1");
  harness_.open("child-1");
  EXPECT_TRUE(Resolved(harness_.call("event|emit", {{"event", "e"}}), nullptr));
  EXPECT_TRUE(harness_.runtime().deliveries.empty());
}

TEST_F(EventGroupTest, AWebViewKeepsABoundedNumberOfListeners) {
  // 1024 listeners fill main's limit. The next one is refused there but accepted from child-1, so
  // the bound applies per web view.
  for (int i = 0; i < 1024; ++i) {
    ASSERT_TRUE(harness_.call("event|listen", {{"event", "e"}, {"handler", i}}).resolved);
  }
  EXPECT_TRUE(Rejected(harness_.call("event|listen", {{"event", "e"}, {"handler", 1}}),
                       "too many event listeners"));
  EXPECT_TRUE(harness_.call("event|listen", {{"event", "e"}, {"handler", 1}}, "child-1").resolved);
  // Many listeners in one page still make one message.
  EXPECT_TRUE(Resolved(harness_.call("event|emit", {{"event", "e"}}), nullptr));
  // One message for main carries all 1024 listeners, and one more goes to child-1.
  ASSERT_EQ(harness_.runtime().deliveries.size(), 2u);
  EXPECT_EQ(harness_.runtime().deliveries[0].message["listeners"].size(), 1024u);
}

TEST_F(EventGroupTest, PayloadsFromPagesAreBounded) {
  listen_from("main", "e", 1);
  const std::string large(1024 * 1024, 'x');  // with its quotes just over the bound
  EXPECT_TRUE(RejectedArgument(harness_.call("event|emit", {{"event", "e"}, {"payload", large}}),
                               "payload", "event|emit"));
  // A refused payload is not delivered to any page.
  EXPECT_TRUE(harness_.runtime().deliveries.empty());
  // The payload's serialised size is what counts. The large string is 1,048,578 bytes with its
  // quotes and is refused; this one is 1,048,576 bytes and passes.
  const std::string fits(1024 * 1024 - 2, 'x');
  EXPECT_TRUE(Resolved(harness_.call("event|emit", {{"event", "e"}, {"payload", fits}}), nullptr));
}

TEST_F(EventGroupTest, TextForPagesIsAsciiAndKeepsThePayload) {
  listen_from("main", "e", 1);
  // Non-ASCII letters, the line separator U+2028 and a closing script tag must all come through
  // the delivery unchanged.
  const nlohmann::json payload = {{"name", "下载 café"}, {"sep", "a\u2028b"}, {"q", "</script>"}};
  EXPECT_TRUE(
      Resolved(harness_.call("event|emit", {{"event", "e"}, {"payload", payload}}), nullptr));
  // The mock refuses text that is not ASCII, so a delivery proves it.
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  EXPECT_EQ(harness_.runtime().deliveries[0].message["payload"], payload);
}

TEST_F(EventGroupTest, AFailedDeliveryIsTheAnswerAfterEveryPageWasTried) {
  listen_from("main", "e", 1);
  // Every delivery now fails with this text, which the rejection repeats after naming the web
  // view.
  harness_.runtime().fail_deliveries = "page gone";
  EXPECT_TRUE(Rejected(harness_.call("event|emit", {{"event", "e"}}),
                       "cannot deliver the event to web view 'main': page gone"));
}

TEST_F(EventGroupTest, BadArgumentsNameArgumentAndCommand) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* key;
  };
  // Each row breaks one argument, and the rejection must name that key and the command. For listen
  // the rows are: a missing or malformed event name, a missing or non-integer handler, and a
  // target that is a number, an empty string, an object without kind, an object with an unknown
  // kind, a kind without a label, or a non-string label. The rows for unlisten, emit and emit_to
  // break their own keys the same way.
  const Case cases[] = {
      {"event|listen", {{"handler", 1}}, "event"},
      {"event|listen", {{"event", "bad name"}, {"handler", 1}}, "event"},
      {"event|listen", {{"event", "e"}}, "handler"},
      {"event|listen", {{"event", "e"}, {"handler", 1.5}}, "handler"},
      {"event|listen", {{"event", "e"}, {"handler", 1}, {"target", 3}}, "target"},
      {"event|listen", {{"event", "e"}, {"handler", 1}, {"target", ""}}, "target"},
      {"event|listen", {{"event", "e"}, {"handler", 1}, {"target", {{"label", "main"}}}}, "target"},
      {"event|listen",
       {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Frame"}, {"label", "main"}}}},
       "target"},
      {"event|listen",
       {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Window"}}}},
       "target"},
      {"event|listen",
       {{"event", "e"}, {"handler", 1}, {"target", {{"kind", "Window"}, {"label", 2}}}},
       "target"},
      {"event|unlisten", {{"event", "e"}}, "id"},
      {"event|unlisten", {{"id", 1}, {"event", 1}}, "event"},
      {"event|emit", {{"payload", 1}}, "event"},
      {"event|emit", {{"event", std::string(257, 'e')}}, "event"},
      {"event|emit_to", {{"event", "e"}}, "target"},
      {"event|emit_to",
       {{"event", "e"}, {"target", {{"kind", "AnyLabel"}, {"label", ""}}}},
       "target"},
      {"event|emit_to", {{"target", "main"}}, "event"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(RejectedArgument(harness_.call(c.command, c.args), c.key, c.command))
        << c.command << " " << c.args.dump();
  }
}

TEST(EventNameTest, AcceptsTheNameCharactersOnly) {
  // Letters, digits, '-', '_', ':' and '/' are accepted, up to 256 characters. An empty name, a
  // space, a dot, a non-ASCII letter, a newline or '*' is refused, and so is a name of 257
  // characters.
  for (const char* name : {"a", "pane://close-requested", "A-Z_09:/", "x"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  EXPECT_TRUE(is_valid_event_name(std::string(256, 'n')));
  for (const char* name : {"", "a b", "a.b", "é", "a\nb", "a*"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
  EXPECT_FALSE(is_valid_event_name(std::string(257, 'n')));
}

// --- the host's side ---------------------------------------------------------------------------

TEST_F(EventGroupTest, TheHostEmitsToPages) {
  listen_from("main", "update", 1);
  listen_from("child-1", "update", 2);
  // The host's emit reaches the plain listeners in both web views. emit_to with a bare label
  // reaches only that web view's listener, and a Window target reaches only main's.
  ASSERT_TRUE(emit(harness_.handle(), "update", {{"v", 2}}));
  EXPECT_EQ(take_reached(), (std::set<std::string>{"main:1", "child-1:2"}));
  ASSERT_TRUE(emit_to(harness_.handle(), "child-1", "update", nullptr));
  EXPECT_EQ(take_reached(), (std::set<std::string>{"child-1:2"}));
  ASSERT_TRUE(emit_to(harness_.handle(), EventTarget::window("main"), "update", nullptr));
  EXPECT_EQ(take_reached(), (std::set<std::string>{"main:1"}));
  // Both of these fail: the first has an invalid event name, and the second uses a default
  // AppHandle that has no application behind it.
  EXPECT_FALSE(emit(harness_.handle(), "bad name", nullptr));
  EXPECT_FALSE(emit(AppHandle(), "update", nullptr));
}

TEST_F(EventGroupTest, TheHostListensToPagesAndToItself) {
  std::vector<Event> seen;
  // The host callback copies each event, so its payload, source and target can be checked after
  // the calls.
  auto id = listen(harness_.handle(), "saved", [&](const Event& e) { seen.push_back(e); });
  ASSERT_TRUE(id);
  // The page child-1 sends this event with a bare label. It reaches the host with child-1 as its
  // source and an AnyLabel target for main.
  EXPECT_TRUE(
      Resolved(harness_.call("event|emit_to",
                             {{"event", "saved"}, {"target", "main"}, {"payload", 1}}, "child-1"),
               nullptr));
  ASSERT_TRUE(emit(harness_.handle(), "saved", 2));
  ASSERT_TRUE(emit(harness_.handle(), "other", 3));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].payload, 1);
  EXPECT_EQ(seen[0].source, "child-1");
  EXPECT_EQ(seen[0].target, EventTarget::any_label("main"));
  EXPECT_EQ(seen[1].payload, 2);
  // An event that the host emits itself carries no source.
  EXPECT_EQ(seen[1].source, std::nullopt);

  ASSERT_TRUE(unlisten(harness_.handle(), *id));
  // A second unlisten of the same id reports failure.
  EXPECT_FALSE(unlisten(harness_.handle(), *id));
  ASSERT_TRUE(emit(harness_.handle(), "saved", 4));
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EventGroupTest, AHostCallbackMayChangeTheListeners) {
  const AppHandle app = harness_.handle();
  int calls = 0;
  // Starts as an error so the callback can capture it by reference before listen assigns the real
  // id.
  Result<EventListenerId> self = Error{""};
  // During dispatch, the callback removes itself, adds a new listener for the same event and emits
  // another event.
  self = listen(app, "once", [&](const Event&) {
    ++calls;
    EXPECT_TRUE(unlisten(app, *self));
    EXPECT_TRUE(listen(app, "once", [&](const Event&) { ++calls; }));
    EXPECT_TRUE(emit(app, "other", nullptr));
  });
  ASSERT_TRUE(self);
  ASSERT_TRUE(emit(app, "once", nullptr));
  EXPECT_EQ(calls, 1);  // the listener added during the event waits for the next one
  ASSERT_TRUE(emit(app, "once", nullptr));
  // The second emit reaches only the new listener, because the first one removed itself.
  EXPECT_EQ(calls, 2);
}

// --- closing a window ---------------------------------------------------------------------------

class CloseRequestedTest : public EventGroupTest {
 protected:
  void request_close(const char* label) {
    // The request is queued, and run_pending processes it along with any event it raises.
    ASSERT_TRUE(harness_.runtime().apply(label, op::CloseRequest{}));
    harness_.runtime().run_pending();
  }
  bool is_open(const char* label) { return harness_.runtime().has_window(label); }
};

TEST_F(CloseRequestedTest, AWindowWithoutListenersCloses) {
  // A listener for another event does not hold the window, and no message is sent.
  listen_from("main", "something-else", 1);
  request_close("main");
  EXPECT_FALSE(is_open("main"));
  EXPECT_TRUE(harness_.runtime().deliveries.empty());
}

TEST_F(CloseRequestedTest, ThePageThatListensDecidesLater) {
  // Only main's own listener, on its own label, holds main open. It receives the close request
  // with a null payload.
  const auto id = listen_from("main", "pane://close-requested", 9);
  request_close("main");
  EXPECT_TRUE(is_open("main"));
  ASSERT_EQ(harness_.runtime().deliveries.size(), 1u);
  EXPECT_EQ(harness_.runtime().deliveries[0].label, "main");
  EXPECT_EQ(harness_.runtime().deliveries[0].message,
            (nlohmann::json{{"kind", "event"},
                            {"event", "pane://close-requested"},
                            {"payload", nullptr},
                            {"listeners", {{{"id", id}, {"handler", 9}}}}}));
  // Preventing is doing nothing; a second request asks again.
  request_close("main");
  EXPECT_TRUE(is_open("main"));
  EXPECT_EQ(harness_.runtime().deliveries.size(), 2u);
  // Letting it close: the page removes its listener and asks again.
  EXPECT_TRUE(Resolved(harness_.call("event|unlisten", {{"id", id}}), nullptr));
  request_close("main");
  EXPECT_FALSE(is_open("main"));
}

TEST_F(CloseRequestedTest, OnlyTheWindowsOwnPageCanHoldItOpen) {
  // Listeners in child-1 neither hold main open nor receive its close request, even those that
  // target main's window or any target.
  listen_from("child-1", "pane://close-requested", 1, {{"kind", "Window"}, {"label", "main"}});
  listen_from("child-1", "pane://close-requested", 2, {{"kind", "Any"}});
  listen_from("child-1", "pane://close-requested", 3);
  request_close("main");
  EXPECT_FALSE(is_open("main"));
  EXPECT_TRUE(harness_.runtime().deliveries.empty());
  // The child's own listener holds the child.
  EXPECT_TRUE(emit_close_requested(harness_.handle(), "child-1"));
  // For child-1's own close, its plain listener and its Any listener are reached, but the one that
  // targets main's window is not.
  EXPECT_EQ(take_reached(), (std::set<std::string>{"child-1:2", "child-1:3"}));
}

TEST_F(CloseRequestedTest, AListenerForAnotherWindowsCloseDoesNotHoldItsOwn) {
  // main listens only for child-1's close, so nothing holds main.
  listen_from("main", "pane://close-requested", 1, {{"kind", "Window"}, {"label", "child-1"}});
  request_close("main");
  EXPECT_FALSE(is_open("main"));
}

TEST_F(CloseRequestedTest, APageThatCannotBeReachedDoesNotHoldItsWindow) {
  listen_from("main", "pane://close-requested", 1);
  // A listener whose page cannot be reached does not keep main open.
  harness_.runtime().fail_deliveries = "the page is gone";
  request_close("main");
  EXPECT_FALSE(is_open("main"));
}

TEST_F(CloseRequestedTest, TheWindowOperationTakesTheSamePath) {
  listen_from("child-1", "pane://close-requested", 1);
  auto window = harness_.handle().find_window("child-1");
  ASSERT_TRUE(window);
  // A CloseRequest sent through the window handle is held by child-1's listener, the same as a
  // request made on the runtime.
  ASSERT_TRUE(window->send(op::CloseRequest{}));
  harness_.runtime().run_pending();
  EXPECT_TRUE(is_open("child-1"));
  // emit_close_requested fails on a default AppHandle.
  EXPECT_FALSE(emit_close_requested(AppHandle(), "child-1"));
}

}  // namespace
}  // namespace pane::testing

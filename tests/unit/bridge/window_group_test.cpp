// The window command group on the mock window layer: each command acts on the calling window
// and answers null, or the failure's text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "core/groups/groups.h"

namespace pane::testing {
namespace {

// What the Responder was given: resolved or rejected, and the payload.
struct Answer {
  bool resolved = false;
  nlohmann::json payload;
};

class WindowGroupTest : public ::testing::Test {
 protected:
  // Uses the window group alone, without dispatch or access checks, and opens one window "main".
  WindowGroupTest() : group_(detail::make_window_group()) { open_window(runtime(), "main"); }

  MockRuntime& runtime() { return app_.runtime(); }

  /// Runs `command` for a call from web view `label`; nothing when the group did not take it.
  std::optional<Answer> call(const std::string& command, const std::string& label = "main") {
    std::optional<Answer> answer;
    // Holds the full prefixed command name, a WebView for label, empty object args and a Responder
    // that stores the answer; the Responder captures answer by reference, so only an answer given
    // during handle is seen.
    InvokeRequest request{"plugin:window|" + command,
                          WebView(app_.handle(), label),
                          nlohmann::json::object(),
                          {},
                          Responder([&](bool resolved, nlohmann::json payload) {
                            answer = Answer{resolved, std::move(payload)};
                          })};
    // The group gets the short name without the "plugin:window|" prefix.
    taken_ = group_->handle(command, request);
    // A taken command must answer before handle returns, and one not taken must not answer.
    EXPECT_EQ(taken_, answer.has_value()) << command;
    return answer;
  }

  // Names only, without labels, since one window is open.
  std::vector<std::string> operations() {
    std::vector<std::string> names;
    for (const auto& r : runtime().operations) names.push_back(r.operation);
    return names;
  }

  MockApp app_;
  std::unique_ptr<detail::CommandGroup> group_;
  bool taken_ = false;
};

// The main window's maximized flag before the call, the operations expected, and the flag after.
struct CommandCase {
  const char* command;
  bool maximized_before;
  std::vector<std::string> operations;
  bool maximized_after;
};

class WindowCommandTest : public WindowGroupTest,
                          public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WindowCommandTest, ActsOnTheCallingWindowAndResolvesWithNull) {
  const auto& c = GetParam();
  // Sets the mock window's state; the toggles read it to pick maximize or unmaximize.
  runtime().window("main")->maximized = c.maximized_before;
  auto answer = call(c.command);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->payload, nullptr);
  EXPECT_EQ(operations(), c.operations);
  EXPECT_EQ(runtime().window("main")->maximized, c.maximized_after);
}

// Both toggles map an unmaximized window to "maximize" and a maximized one to "unmaximize", and
// flip the flag.
INSTANTIATE_TEST_SUITE_P(
    Commands, WindowCommandTest,
    ::testing::Values(CommandCase{"start_dragging", false, {"start_dragging"}, false},
                      CommandCase{"minimize", false, {"minimize"}, false},
                      CommandCase{"toggle_maximize", false, {"maximize"}, true},
                      CommandCase{"toggle_maximize", true, {"unmaximize"}, false},
                      // The drag region's double click.
                      CommandCase{"internal_toggle_maximize", false, {"maximize"}, true},
                      CommandCase{"internal_toggle_maximize", true, {"unmaximize"}, false}));

TEST_F(WindowGroupTest, CloseIsARequestThatTakesEffectAfterTheAnswer) {
  // Close resolves while the window still exists; it goes away only when run_pending runs the
  // queued work.
  auto answer = call("close");
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);
  EXPECT_NE(runtime().window("main"), nullptr);
  runtime().run_pending();
  EXPECT_EQ(runtime().window("main"), nullptr);
}

TEST_F(WindowGroupTest, AFailingOperationRejectsWithItsText) {
  // Every operation fails with this text, and each command rejects with exactly that text as
  // payload, close included.
  runtime().fail_operations = "the window manager refused";
  for (const char* command :
       {"start_dragging", "minimize", "close", "toggle_maximize", "internal_toggle_maximize"}) {
    auto answer = call(command);
    ASSERT_TRUE(answer.has_value()) << command;
    EXPECT_FALSE(answer->resolved) << command;
    EXPECT_EQ(answer->payload, "the window manager refused") << command;
  }
}

TEST_F(WindowGroupTest, AFailingMaximizedQueryRejectsAndSendsNothing) {
  // The toggles must read the state first; when that fails they reject with the query's text and
  // send no operation.
  runtime().fail_maximized_query = "no window state";
  for (const char* command : {"toggle_maximize", "internal_toggle_maximize"}) {
    auto answer = call(command);
    ASSERT_TRUE(answer.has_value()) << command;
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->payload, "no window state");
  }
  EXPECT_TRUE(operations().empty());
}

TEST_F(WindowGroupTest, AWebViewWithoutItsWindowIsRejected) {
  for (const char* command : {"start_dragging", "internal_toggle_maximize", "close"}) {
    // No window was opened for "gone", so each command rejects with the same message and nothing
    // is sent.
    auto answer = call(command, "gone");
    ASSERT_TRUE(answer.has_value()) << command;
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->payload, "the calling web view is not the only web view of a window");
  }
  EXPECT_TRUE(operations().empty());
}

TEST_F(WindowGroupTest, OtherWindowCommandsAreNotTaken) {
  // Names match exactly: plain maximize and unmaximize, other commands, a capital letter, a
  // trailing space and the empty name are all left untaken.
  for (const char* command :
       {"maximize", "unmaximize", "set_title", "show", "Start_dragging", "start_dragging ", ""}) {
    EXPECT_FALSE(call(command).has_value()) << command;
    EXPECT_FALSE(taken_) << command;
  }
  EXPECT_TRUE(operations().empty());
}

}  // namespace
}  // namespace pane::testing

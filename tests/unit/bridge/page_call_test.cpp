// The host side of the bridge: what happens to one page call between the window layer and its
// handler (key, bounds of the body, access check, dispatch).
#include <gtest/gtest.h>

#include <string>

#include "bridge_fixture.h"
#include "pane/bridge.h"

namespace pane::testing {
namespace {

// Fixture: an app over a granting context whose handler takes only "window_control", counts each
// call and resolves it with "handled"; two windows, "main" and "other", let the access cases vary
// the calling window.
class PageCallTest : public ::testing::Test {
 protected:
  PageCallTest()
      : app_(granting_context(), [this](InvokeRequest request) {
          // Returning false leaves the command to the rest of dispatch, which is how "nothing"
          // ends as "Command nothing not found" in the body cases.
          if (request.command != "window_control") return false;
          ++handler_calls_;
          request.responder.resolve("handled");
          return true;
        }) {
    open_window(runtime(), "main");
    open_window(runtime(), "other");
  }

  MockRuntime& runtime() { return app_.runtime(); }

  MockApp app_;
  int handler_calls_ = 0;
};

// --- the invoke key ----------------------------------------------------------------------------

TEST_F(PageCallTest, ACallWithAWrongKeyIsDroppedUnansweredAndReportedWithoutTheKey) {
  // The run's real key, used to derive wrong ones and to check stderr for leaks.
  const std::string key = runtime().invoke_key();
  std::string flipped = key;
  // Changes only the first character: '0' becomes '1', anything else becomes '0', so the wrong key
  // differs in exactly one place.
  flipped[0] = flipped[0] == '0' ? '1' : '0';
  // Wrong keys cover a one-character change, empty, one character too many, one too few, and the
  // same length in uppercase 'A's.
  for (const std::string& wrong :
       {flipped, std::string(), key + "0", key.substr(1), std::string(key.size(), 'A')}) {
    ::testing::internal::CaptureStderr();
    // The last argument replaces the key sent with the call; without it, as in the next test, the
    // call is answered.
    auto answer =
        runtime().page_call("main", kLocalPage, "window_control", {{"action", "drag"}}, wrong);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // No answer at all, not a rejection: the page gets no reply.
    EXPECT_FALSE(answer.has_value()) << wrong;
    EXPECT_NE(err.find("wrong invoke key"), std::string::npos) << err;
    // stderr must name the failure but hold neither the real key nor the wrong one.
    EXPECT_EQ(err.find(key), std::string::npos) << "the run's key leaked: " << err;
    // Skipped for the empty key because find of an empty string matches at position 0.
    if (!wrong.empty()) {
      EXPECT_EQ(err.find(wrong), std::string::npos) << err;
    }
  }
  // Dropped before dispatch: no handler ran and no window operation was recorded.
  EXPECT_EQ(handler_calls_, 0);
  EXPECT_TRUE(runtime().operations.empty());
}

TEST_F(PageCallTest, TheRightKeyIsAnswered) {
  auto answer = runtime().page_call("main", kLocalPage, "window_control", {{"action", "drag"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->payload, "handled");
}

TEST_F(PageCallTest, ACallWithTheKeyButNoDocumentIdentityIsDroppedUnanswered) {
  // An empty identity and a short one ("0123abcd") both count as missing; std::nullopt leaves the
  // key unchanged, so only the identity is wrong.
  for (const std::string& document : {std::string(), std::string("0123abcd")}) {
    ::testing::internal::CaptureStderr();
    auto answer = runtime().page_call("main", kLocalPage, "window_control", {{"action", "drag"}},
                                      std::nullopt, document);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer.has_value()) << document;
    EXPECT_NE(err.find("without its document's identity"), std::string::npos) << err;
  }
  EXPECT_EQ(handler_calls_, 0);
}

// --- bounds of the body ------------------------------------------------------------------------

/// {"cmd":"nothing","args":[[...]]} nested to `depth` levels in all.
std::string nested_body(int depth) {
  // The outer object counts as one level, so args gets depth - 1 arrays: depth 3 gives
  // {"cmd":"nothing","args":[[]]}.
  const int arrays = depth - 1;
  return R"({"cmd":"nothing","args":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

struct BodyCase {
  const char* name;
  std::string body;
  bool resolved;
  std::string payload;
};

// Bad bodies go through the same fixture, so its handler counter shows whether any reached it.
class BadBodyTest : public PageCallTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BadBodyTest, IsAnsweredWithAnErrorAndReachesNoHandler) {
  const auto& c = GetParam();
  // The body text is sent as is, bypassing the JSON that page_call builds.
  auto answer = runtime().raw_page_call("main", kLocalPage, c.body);
  // Unlike a wrong key, every bad body is answered, with a rejection and its text.
  ASSERT_TRUE(answer.has_value()) << c.name;
  EXPECT_EQ(answer->resolved, c.resolved) << c.name;
  EXPECT_EQ(answer->payload, c.payload) << c.name;
  EXPECT_EQ(handler_calls_, 0);
}

// Inserts spaces before the closing brace so the body stays valid JSON of exactly size bytes; the
// 27-byte base padded to 30 gains 3 spaces, and size must be at least 27.
std::string padded_to(std::size_t size) {
  std::string body = R"({"cmd":"nothing","args":{}})";
  body.insert(body.size() - 1, size - body.size(), ' ');
  return body;
}

// Each limit is tested as a pair: one past it is refused with its own message, while exactly at it
// the body is parsed and dispatched, then fails as an unknown command from a local page.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BadBodyTest,
    ::testing::Values(
        BodyCase{"over the size limit", padded_to(kMaxCallBodyBytes + 1), false,
                 "request body too large"},
        // At the limit the call is parsed and dispatched: a local page's unknown command.
        BodyCase{"at the size limit", padded_to(kMaxCallBodyBytes), false,
                 "Command nothing not found"},
        BodyCase{"nested one level too deep", nested_body(kMaxCallJsonDepth + 1), false,
                 "request nested too deeply"},
        BodyCase{"nested to the limit", nested_body(kMaxCallJsonDepth), false,
                 "Command nothing not found"},
        BodyCase{"brackets inside strings do not count",
                 R"({"cmd":"nothing","args":")" + std::string(200, '[') + R"("})", false,
                 "Command nothing not found"},
        BodyCase{"not JSON", "{\"cmd\": \"window_control\", ", false, "request is not valid JSON"},
        BodyCase{"empty", "", false, "request is not valid JSON"},
        BodyCase{"not an object", R"(["window_control"])", false, "request is not a JSON object"},
        BodyCase{"no command", R"({"args":{}})", false, "request has no command name"},
        BodyCase{"a command that is no string", R"({"cmd":7})", false,
                 "request has no command name"},
        BodyCase{"an empty command", R"({"cmd":""})", false, "request has no command name"}),
    [](const auto& info) {
      // Case names contain spaces and other signs; each non-alphanumeric character becomes '_', as
      // test parameter names allow only letters, digits and underscores.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// --- the access check --------------------------------------------------------------------------

struct AccessCase {
  // operations lists the expected recorded window operations as "label:operation".
  const char* window;
  const char* page;
  const char* command;
  bool resolved;
  nlohmann::json payload;
  std::vector<std::string> operations;
};

class AccessTest : public PageCallTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessTest, DecidesBeforeAnyHandlerRuns) {
  const auto& c = GetParam();
  // Every case sends {"action":"minimize"}; the fixture's handler does not read it, so only
  // window, page and command vary.
  auto answer = runtime().page_call(c.window, c.page, c.command, {{"action", "minimize"}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->resolved, c.resolved);
  EXPECT_EQ(answer->payload, c.payload);
  std::vector<std::string> ops;
  // Flattens recorded operations to "label:operation" so a granted minimize shows as
  // "main:minimize".
  for (const auto& r : runtime().operations) ops.push_back(r.label + ":" + r.operation);
  EXPECT_EQ(ops, c.operations);
}

// window_control passes from local pages in either window; plugin:window|minimize passes for
// "main" from the service or local page, and fails for another site, the "other" window or
// about:blank; maximize is refused. The no_such_command case passes the grant and then fails as
// not found, so access is decided before the group looks the command up.
INSTANTIATE_TEST_SUITE_P(
    Callers, AccessTest,
    ::testing::Values(
        // The application's own command: local pages only, whatever the window.
        AccessCase{"main", kLocalPage, "window_control", true, "handled", {}},
        AccessCase{"other", kLocalPage, "window_control", true, "handled", {}},
        AccessCase{"main",
                   kServicePage,
                   "window_control",
                   false,
                   "Command window_control not allowed by ACL",
                   {}},
        // Group commands need a grant for the window and the page.
        AccessCase{
            "main", kServicePage, "plugin:window|minimize", true, nullptr, {"main:minimize"}},
        AccessCase{"main", kLocalPage, "plugin:window|minimize", true, nullptr, {"main:minimize"}},
        AccessCase{"main",
                   kOtherSite,
                   "plugin:window|minimize",
                   false,
                   "Command plugin:window|minimize not allowed by ACL",
                   {}},
        AccessCase{"other",
                   kServicePage,
                   "plugin:window|minimize",
                   false,
                   "Command plugin:window|minimize not allowed by ACL",
                   {}},
        AccessCase{"main",
                   kServicePage,
                   "plugin:window|maximize",
                   false,
                   "Command plugin:window|maximize not allowed by ACL",
                   {}},
        AccessCase{"main",
                   "about:blank",
                   "plugin:window|minimize",
                   false,
                   "Command plugin:window|minimize not allowed by ACL",
                   {}},
        // Granted, but the group has no such command.
        AccessCase{"main",
                   kServicePage,
                   "plugin:window|no_such_command",
                   false,
                   "Command plugin:window|no_such_command not found",
                   {}}));

TEST_F(PageCallTest, ARefusedApplicationCommandNeverReachesTheHandler) {
  (void)runtime().page_call("main", kServicePage, "window_control", {{"action", "close"}});
  EXPECT_EQ(handler_calls_, 0);
  EXPECT_NE(runtime().window("main"), nullptr);
}

}  // namespace
}  // namespace pane::testing

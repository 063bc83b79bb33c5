/*
 * Checks how a failed parse of a constant version string ends. Inside pane::catch_fatal, the
 * failure unwinds and writes the parser's error in its debug form to stderr, with this file as the
 * location. On the named context thread, joining yields no context and the report still carries
 * the reason. With no catching scope, the process exits with code 101.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "context/expect_ok.h"
#include "context/package_identity.h"
#include "lib/run.h"
#include "pane/fatal.h"
#include "pane/thread.h"

namespace morvo {
namespace {

TEST(ConstantParseTest, FailureUnwindsWithTheParserErrorInItsDebugForm) {
  ::testing::internal::CaptureStderr();
  // The lambda reaches its end only if parsing succeeds. "1.0" has no patch number, so catch_fatal
  // must report that the call did not finish.
  const bool finished = pane::catch_fatal([] { (void)parse_constant_version("1.0"); });
  // Capture is stopped before any assertion, so a failing ASSERT cannot leave stderr captured.
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(finished);
  EXPECT_NE(report.find("called `Result::value()` on an error: Error { message: \"unexpected end "
                        "of input after minor version number\" }"),
            std::string::npos)
      << report;
  // Reported where the constant is parsed, not inside the helper.
  EXPECT_NE(report.find("fatal_path_test.cpp"), std::string::npos) << report;
}

TEST(ConstantParseTest, DebugFormEscapesQuotes) {
  // Worked example: each quote becomes \" and the backslash becomes \\, then the text is wrapped
  // as Error { message: "..." }.
  EXPECT_EQ(debug_text(pane::Error{R"(bad "x" \ y)"}), R"(Error { message: "bad \"x\" \\ y" })");
}

TEST(ConstantParseTest, FailureOnTheContextThreadGivesNoContext) {
  ::testing::internal::CaptureStderr();
  auto thread = pane::spawn_named_thread<pane::AppContext>(
      kContextThreadName, kContextThreadStackSize, []() -> pane::AppContext {
        (void)parse_constant_version("01.0.0");
        return {};
      });
  // Joins only when spawning succeeded. A thread body that ends fatally gives nullopt instead of a
  // context.
  const auto context = thread ? std::move(thread.value()).join() : std::nullopt;
  const std::string report = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(thread.ok()) << thread.error().message;
  EXPECT_FALSE(context.has_value());
  EXPECT_NE(report.find("invalid leading zero in major version number"), std::string::npos)
      << report;
}

TEST(ConstantParseDeathTest, FailureOutsideAnUnwindScopeEndsWith101) {
  // EXPECT_EXIT runs the statement in a child process and matches this pattern against that
  // child's stderr.
  EXPECT_EXIT((void)parse_constant_version("v1"), ::testing::ExitedWithCode(101),
              "unexpected character 'v' while parsing major version number");
}

}  // namespace
}  // namespace morvo

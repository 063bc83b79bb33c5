// The sender script text: the run's key lands in it once, and only a hex key can.
#include <gtest/gtest.h>

#include <string>

#include "gtk/bridge.h"

namespace pane::gtk {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BridgeScriptTest, TheKeyIsFilledInOnceAsAStringLiteral) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  const std::string text = bridge_world_script(key);
  EXPECT_EQ(count(text, "'" + key + "'"), 1u);
  EXPECT_EQ(count(text, key), 1u);
  EXPECT_EQ(text.find("@PANE_INVOKE_KEY@"), std::string::npos);
  EXPECT_NE(text.find("pane-ipc://localhost/"), std::string::npos);
}

TEST(BridgeScriptTest, AKeyThatIsNotLowercaseHexIsAFatalError) {
  for (const char* key : {"", "ABCDEF", "12 34", "ab'cd", "ab\\'", "abc\n", "g0"}) {
    EXPECT_EXIT((void)bridge_world_script(key), ::testing::ExitedWithCode(101),
                "the invoke key is not lowercase hex")
        << key;
  }
}

}  // namespace
}  // namespace pane::gtk

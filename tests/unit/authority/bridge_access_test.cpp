// Page calls through the framework's bridge, judged by the build's real authority.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "context/granted_commands.h"
#include "pane/authority.h"
#include "pane/context.h"
#include "pane/testing/mock_runtime.h"

namespace morvo {
namespace {

using pane::testing::MockApp;

// Fills the configuration fields that the plugin:app commands return, and installs the build's
// real authority with no denials and application permissions off.
pane::AppContext context_with_real_authority() {
  pane::AppContext context;
  context.configuration.product_name = "MorvoPDF";
  context.configuration.version = "1.0.0";
  context.configuration.identifier = "com.morvo.desktop";
  context.command_authority = std::make_unique<pane::CommandAuthority>(
      pane::core_permission_manifests(), build_granted_command_table(), pane::GrantedCommandTable{},
      false);
  return context;
}

class BridgeAccessTest : public ::testing::Test {
 protected:
  // The invoke handler records every command that reaches it and resolves only "window_control".
  // Returning false for the others leaves the call unhandled, which the runtime answers with a
  // "not found" rejection.
  BridgeAccessTest()
      : app_(context_with_real_authority(), [this](pane::InvokeRequest request) {
          handled_.push_back(request.command);
          if (request.command != "window_control") return false;
          request.responder.resolve(nullptr);
          return true;
        }) {}

  pane::testing::MockRuntime& runtime() { return app_.runtime(); }

  // Declared before app_, so it is built before the handler stored in app_ can push to it, and
  // destroyed after app_.
  std::vector<std::string> handled_;
  MockApp app_;
};

TEST_F(BridgeAccessTest, ServicePageInMainReadsTheProductName) {
  // The framework answers plugin:app calls from the configuration, so these calls never reach the
  // handler.
  auto answer = runtime().page_call("main", "https://www.morvopdf.com/", "plugin:app|name", {});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->payload, "MorvoPDF");

  answer =
      runtime().page_call("child-1", "https://docs.morvopdf.com/x", "plugin:app|identifier", {});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);
  EXPECT_EQ(answer->payload, "com.morvo.desktop");
  EXPECT_TRUE(handled_.empty());
}

TEST_F(BridgeAccessTest, RefusedCallsAreRejectedWithTheAclTextAndReachNoHandler) {
  struct Refused {
    std::string label, page, command;
  };
  for (const Refused& r : {
           Refused{"main", "https://www.morvopdf.com/", "window_control"},
           Refused{"main", "https://www.morvopdf.com/", "plugin:window|maximize"},
           Refused{"main", "https://morvopdf.com/", "plugin:app|name"},
           Refused{"main", "http://www.morvopdf.com/", "plugin:app|name"},
           Refused{"Main", "https://www.morvopdf.com/", "plugin:app|name"},
       }) {
    // Arguments are passed, yet a refused call is rejected before any handler or runtime operation
    // runs.
    auto answer = runtime().page_call(r.label, r.page, r.command, {{"action", "close"}});
    ASSERT_TRUE(answer.has_value()) << r.command;
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->payload, "Command " + r.command + " not allowed by ACL");
  }
  EXPECT_TRUE(handled_.empty());
  // The mock runtime recorded no operation either.
  EXPECT_TRUE(runtime().operations.empty());
}

TEST_F(BridgeAccessTest, LocalPagesReachTheInvokeHandler) {
  auto answer = runtime().page_call("child-4", "pane://localhost/index.html", "window_control", {});
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->resolved);

  // An unknown command from the local page passes the access check and reaches the handler, which
  // declines it.
  answer = runtime().page_call("main", "pane://localhost/index.html", "no_such_command", {});
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->resolved);
  EXPECT_EQ(answer->payload, "Command no_such_command not found");
  // Both local calls reached the handler, in call order.
  EXPECT_EQ(handled_, (std::vector<std::string>{"window_control", "no_such_command"}));
}

}  // namespace
}  // namespace morvo

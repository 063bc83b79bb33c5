/*
 * Implements GroupHarness. It builds a mock application with web views main and child-1, turns a
 * command string into the request a core command group receives, and records how the group
 * answered. call looks up the group by the text before '|'. It hands the rest to that group, along
 * with a grant for the chosen origin and the document the calling mock window shows, and collects
 * the responder's verdict in a GroupAnswer. Resolved, Rejected and RejectedArgument turn that
 * answer into gtest assertion results whose messages show what came back.
 */
#include "group_harness.h"

#include "core/app_core.h"
#include "pane/authority.h"
#include "pane/web_window_builder.h"

namespace pane::testing {
namespace {

AppContext test_context() {
  AppContext context;
  context.configuration.product_name = "MorvoPDF";
  context.configuration.version = "1.0.0";
  context.configuration.identifier = "com.morvo.desktop";
  return context;
}

// A remote origin gets a grant that names a remote site; any other origin gets a local grant.
std::shared_ptr<const CommandGrant> grant_for(Origin origin) {
  auto grant = std::make_shared<CommandGrant>();
  if (origin == Origin::remote) {
    grant->caller_origin = RemoteOrigin{"https://service.test", nullptr};
  } else {
    grant->caller_origin = LocalOrigin{};
  }
  return grant;
}

}  // namespace

GroupHarness::GroupHarness() : app_(test_context()) {
  open("main");
  open("child-1");
}

void GroupHarness::open(std::string label) {
  WindowSettings settings;
  settings.label = std::move(label);
  EXPECT_TRUE(runtime().create_window(std::move(settings)));
}

GroupAnswer GroupHarness::call(std::string_view command, nlohmann::json args,
                               std::string_view webview, Origin origin) {
  GroupAnswer answer;
  const auto bar = command.find('|');
  auto core = handle().core();
  detail::CommandGroup* group = core->find_group(command.substr(0, bar));
  // An unknown group leaves handled false, which the assertion helpers report as a command that
  // was not found.
  if (group == nullptr) return answer;
  // From the document the web view shows now, as the bridge would hand it over.
  MockWindow* window = runtime().window(webview);
  GrantList grants;
  grants.push_back(grant_for(origin));
  InvokeRequest request{"plugin:" + std::string(command),
                        WebView(handle(), std::string(webview)),
                        std::move(args),
                        std::move(grants),
                        Responder([&answer](bool resolved, nlohmann::json payload) {
                          answer.resolved = resolved;
                          answer.payload = std::move(payload);
                        }),
                        window != nullptr ? window->document : std::string()};
  answer.handled = group->handle(command.substr(bar + 1), request);
  // A group that claims a command must answer it before handle returns; otherwise the test fails
  // here.
  if (answer.handled && !request.responder.answered()) {
    ADD_FAILURE() << command << " was handled without an answer";
  }
  return answer;
}

::testing::AssertionResult Resolved(const GroupAnswer& answer, const nlohmann::json& payload) {
  // The checks run in order: a known command, then resolution, then an exact payload match.
  if (!answer.handled) return ::testing::AssertionFailure() << "the command was not found";
  if (!answer.resolved) {
    return ::testing::AssertionFailure() << "rejected with " << answer.payload.dump();
  }
  if (answer.payload != payload) {
    return ::testing::AssertionFailure()
           << "resolved with " << answer.payload.dump() << ", not " << payload.dump();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Rejected(const GroupAnswer& answer, std::string_view part) {
  if (!answer.handled) return ::testing::AssertionFailure() << "the command was not found";
  if (answer.resolved) {
    return ::testing::AssertionFailure() << "resolved with " << answer.payload.dump();
  }
  // A rejection counts only when its payload is a string that contains part.
  if (!answer.payload.is_string() ||
      answer.payload.get<std::string>().find(part) == std::string::npos) {
    return ::testing::AssertionFailure()
           << "rejected with " << answer.payload.dump() << ", which lacks \"" << part << "\"";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RejectedArgument(const GroupAnswer& answer, std::string_view key,
                                            std::string_view command) {
  // Builds the framework's argument-error prefix. For example, key event and command event|emit
  // give "invalid argument `event` of command `plugin:event|emit`: ".
  return Rejected(answer, "invalid argument `" + std::string(key) +
                              "` of command `plugin:" + std::string(command) + "`: ");
}

}  // namespace pane::testing

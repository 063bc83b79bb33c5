// Calls the framework's core command groups the way the bridge hands them an admitted page call,
// so a group's behaviour is tested apart from the access check.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pane/testing/mock_runtime.h"

namespace pane::testing {

struct GroupAnswer {
  /// The group knew the command.
  bool handled = false;
  bool resolved = false;
  nlohmann::json payload;
};

/// Which grant admitted the call: one for the application's local pages or one for a remote site.
enum class Origin { local, remote };

class GroupHarness {
 public:
  /// An application "MorvoPDF" 1.0.0, "com.morvo.desktop", with windows "main" and "child-1".
  GroupHarness();

  /// Calls "plugin:<command>" (command as "path|join") from the web view `webview`.
  GroupAnswer call(std::string_view command, nlohmann::json args, std::string_view webview = "main",
                   Origin origin = Origin::local);

  void open(std::string label);
  MockRuntime& runtime() { return app_.runtime(); }
  AppHandle handle() const { return app_.handle(); }

 private:
  MockApp app_;
};

/// A resolved answer with this payload.
::testing::AssertionResult Resolved(const GroupAnswer& answer, const nlohmann::json& payload);
/// A rejected answer whose text names the argument and the whole command, in the framework's
/// form "invalid argument `key` of command `plugin:group|cmd`: ...".
::testing::AssertionResult RejectedArgument(const GroupAnswer& answer, std::string_view key,
                                            std::string_view command);
/// A rejected answer whose text contains `part`.
::testing::AssertionResult Rejected(const GroupAnswer& answer, std::string_view part);

}  // namespace pane::testing

// A mock application whose authority grants a few window commands to window "main", from the
// local pages and from one remote site, as the client's capability does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pane/authority.h"
#include "pane/context.h"
#include "pane/testing/mock_runtime.h"

namespace pane::testing {

inline constexpr const char* kLocalPage = "pane://localhost/index.html";
inline constexpr const char* kServicePage = "https://www.morvo.example/tools?x=1#top";
inline constexpr const char* kOtherSite = "https://elsewhere.example/";

inline std::unique_ptr<CommandAuthority> grant_to_main(const std::vector<std::string>& commands) {
  GrantedCommandTable granted;
  auto pattern = UrlPattern::parse("https://www.morvo.example");
  for (const auto& command : commands) {
    std::vector<std::shared_ptr<const CommandGrant>> grants;
    for (int i = 0; i < 2; ++i) {
      auto grant = std::make_shared<CommandGrant>();
      grant->window_patterns.push_back(GlobPattern::compile("main").value());
      if (i == 0) {
        grant->caller_origin = LocalOrigin{};
      } else {
        grant->caller_origin = RemoteOrigin{"https://www.morvo.example",
                                            std::make_shared<const UrlPattern>(pattern.value())};
      }
      grants.push_back(std::move(grant));
    }
    granted.emplace(command, std::move(grants));
  }
  return std::make_unique<CommandAuthority>(PermissionManifestTable{}, std::move(granted),
                                            GrantedCommandTable{}, false);
}

/// The window commands a service page may send for its drag region and title bar, and one that
/// is granted but exists nowhere.
inline std::vector<std::string> granted_window_commands() {
  return {"plugin:window|start_dragging",  "plugin:window|internal_toggle_maximize",
          "plugin:window|toggle_maximize", "plugin:window|minimize",
          "plugin:window|close",           "plugin:window|no_such_command"};
}

inline AppContext granting_context() {
  AppContext context;
  context.command_authority = grant_to_main(granted_window_commands());
  return context;
}

/// Opens a window with nothing but a label.
inline void open_window(MockRuntime& runtime, const std::string& label) {
  WindowSettings settings;
  settings.label = label;
  (void)runtime.create_window(std::move(settings));
}

}  // namespace pane::testing

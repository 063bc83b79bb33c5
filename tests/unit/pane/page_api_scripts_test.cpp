/*
 * Checks that injected_page_api_scripts returns the context's global API scripts only when
 * configuration.global_script_api is on, and an empty list when it is off.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "pane/context.h"

namespace pane {
namespace {

TEST(InjectedPageApiScripts, FollowTheGlobalScriptApiSwitch) {
  // Static, so the views stored into each iteration's AppContext refer to storage that outlives
  // that context.
  static const std::array<std::string_view, 1> scripts{page_api_script()};
  for (bool on : {true, false}) {
    AppContext context;
    context.configuration.global_script_api = on;
    context.global_api_scripts = scripts;
    const auto injected = injected_page_api_scripts(context);
    ASSERT_EQ(injected.size(), on ? 1u : 0u) << on;
    if (on) {
      EXPECT_EQ(injected[0], page_api_script());
    }
  }
}

}  // namespace
}  // namespace pane

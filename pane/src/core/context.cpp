/*
 * Hands out the embedded page API script, the page scripts injected only when the configuration
 * enables the global script API, and the version text.
 */
#include "pane/context.h"

namespace pane {

namespace embedded {
extern const std::string_view page_api_js;
}

std::string_view page_api_script() { return embedded::page_api_js; }

std::span<const std::string_view> injected_page_api_scripts(const AppContext& context) {
  if (!context.configuration.global_script_api) return {};
  return context.global_api_scripts;
}

std::string_view framework_version() { return "pane 1.0.0"; }

}  // namespace pane

#include "pane/context.h"

namespace pane {

namespace embedded {
extern const std::string_view page_api_js;
}

std::string_view page_api_script() { return embedded::page_api_js; }

std::string_view framework_version() { return "pane 1.0.0"; }

}  // namespace pane

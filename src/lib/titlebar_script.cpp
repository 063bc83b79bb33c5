/*
 * Returns the title-bar script stored in the embedded::titlebar_js view.
 */
#include "lib/titlebar_script.h"

namespace morvo {

namespace embedded {
extern const std::string_view titlebar_js;
}

std::string_view titlebar_script() { return embedded::titlebar_js; }

}  // namespace morvo

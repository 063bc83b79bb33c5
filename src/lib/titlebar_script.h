// The title bar injected into every page of the shell's windows.
#pragma once

#include <string_view>

namespace morvo {

/// The page script (lib/titlebar.js with this build's hosts filled in).
std::string_view titlebar_script();

}  // namespace morvo

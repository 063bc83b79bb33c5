// The desktop shortcut to the running program, made by a hidden process when it is missing.
#pragma once

namespace morvo {

/// Starts the hidden shortcut script and returns at once; every failure is dropped.
void create_desktop_shortcut();

}  // namespace morvo

// A second start of the program brings the main window to the front.
#pragma once

#include <string>
#include <vector>

#include "pane/app_handle.h"

namespace morvo {

/// The single-instance guard's callback: shows, unminimizes and focuses "main"; nothing when the
/// main window is gone. The second start's arguments and folder are not used.
void handle_second_instance(const pane::AppHandle& app, std::vector<std::string> args,
                            std::string cwd);

}  // namespace morvo

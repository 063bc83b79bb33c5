// Fixed values of the shell's windows.
#pragma once

#include <string_view>

namespace morvo {

/// The whole user-agent text of every web view; how the service recognises the client.
inline constexpr std::string_view kShellUserAgent = "Mozilla/5.0 MORVODesktop/1.0.0";

inline constexpr std::string_view kMainWindowLabel = "main";
/// The main window's title for its whole life (the product name, but not read from it).
inline constexpr std::string_view kMainWindowTitle = "MorvoPDF";
inline constexpr std::string_view kChildLabelPrefix = "child-";

inline constexpr int kWindowWidth = 1360;
inline constexpr int kWindowHeight = 860;
inline constexpr int kWindowMinWidth = 980;
inline constexpr int kWindowMinHeight = 640;

}  // namespace morvo

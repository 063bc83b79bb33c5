// The Windows form of the desktop shortcut: a one-line Windows PowerShell script that makes
// "MorvoPDF.lnk" on the desktop through WScript.Shell when no item of that name is there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvo {

/// Process creation flag that keeps the PowerShell process from opening a console window.
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;

/// The text inside a PowerShell single-quoted string. PowerShell ends such a string at any of
/// U+0027, U+2018, U+2019, U+201A and U+201B, so each of them is doubled, not only "'".
std::string powershell_single_quoted(std::string_view text);

/// The shortcut script around the program's path (UTF-8), quoted in its three places.
std::string powershell_shortcut_script(std::string_view program_path_text);

/// {"powershell.exe", "-NoProfile", "-NonInteractive", "-Command", script}; started with
/// kCreateNoWindow.
std::vector<std::string> powershell_command_line(std::string_view program_path_text);

}  // namespace morvo

// The Linux form of the desktop shortcut: a desktop entry "MorvoPDF.desktop" in the user's desktop
// folder, written by a hidden /bin/sh process when no item of that name is there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvo {

inline constexpr std::string_view kDesktopEntryName = "MorvoPDF.desktop";

/// The entry's text for the program at `program_path` (UTF-8), started in `program_folder`, with
/// `icon` as its icon file when there is one. Exec holds the path quoted by the Desktop Entry
/// rules, so a launcher runs exactly that file with no arguments; a path holding "%" is started
/// through /bin/sh, given to it as an argument: the one form GIO's launcher accepts for it too.
/// Nothing when a value holds a control character (a line break, for instance), which an entry
/// cannot carry.
std::optional<std::string> desktop_entry_text(std::string_view program_path,
                                              std::string_view program_folder,
                                              std::optional<std::string_view> icon);

/// The 256-pixel icon for the entry: the installed one beside the program
/// (<program dir>/../share/icons/hicolor/256x256/apps/morvo-desktop.png), else `fallback` when
/// that file exists, else nothing.
std::optional<std::filesystem::path> desktop_entry_icon(
    const std::filesystem::path& program_path,
    const std::optional<std::filesystem::path>& fallback);

/// The hidden process that writes `entry_text` to "MorvoPDF.desktop" in `desktop_folder` unless
/// an item of that name exists there (a dangling link counts). The script text is fixed; the
/// entry and the folder reach it only as arguments. The file appears at once and complete (it is
/// written under a temporary name and moved), marked executable so that desktops launch it.
std::vector<std::string> desktop_entry_command_line(std::string entry_text,
                                                    const std::filesystem::path& desktop_folder);

}  // namespace morvo

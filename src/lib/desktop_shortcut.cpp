#include "lib/desktop_shortcut.h"

#include <filesystem>
#include <optional>

#include "lib/desktop_entry.h"
#include "lib/powershell_shortcut.h"
#include "pane/platform.h"

namespace morvo {
namespace {

// The icon of an uninstalled build, from the source tree; the build names it.
std::optional<std::filesystem::path> source_tree_icon() {
#ifdef MORVO_SOURCE_ICON
  return std::filesystem::path(MORVO_SOURCE_ICON);
#else
  return std::nullopt;
#endif
}

}  // namespace

void create_desktop_shortcut() {
  pane::Platform& platform = pane::platform();
  const auto program = platform.current_exe_path();
  if (!program) return;
  const std::string program_text = pane::lossy_text(*program);

#ifdef _WIN32
  static_cast<void>(platform.spawn_hidden_process(powershell_command_line(program_text)));
#else
  const auto desktop = platform.known_folder(pane::KnownFolder::desktop);
  if (!desktop) return;
  const auto icon = desktop_entry_icon(*program, source_tree_icon());
  const std::optional<std::string> icon_text =
      icon ? std::optional(pane::lossy_text(*icon)) : std::nullopt;
  auto entry =
      desktop_entry_text(program_text, pane::lossy_text(program->parent_path()), icon_text);
  if (!entry) return;
  // Started and left: the platform reaps the process, and its outcome is never looked at.
  static_cast<void>(
      platform.spawn_hidden_process(desktop_entry_command_line(std::move(*entry), *desktop)));
#endif
}

}  // namespace morvo

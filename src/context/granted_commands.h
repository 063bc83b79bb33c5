// The capability resolved into the framework's granted-command table.
#pragma once

#include <span>
#include <string_view>

#include "pane/authority.h"

namespace morvo {

/// A capability as compiled-in texts: which commands, for which window and web-view labels, from
/// which callers.
struct CapabilityTexts {
  /// In ascending byte-wise order.
  std::span<const std::string_view> command_keys;
  std::span<const std::string_view> window_patterns;
  std::span<const std::string_view> webview_patterns;
  /// Whether the application's local pages are callers (each key's first grant).
  bool local_pages = false;
  /// One grant each, after the local grant.
  std::span<const std::string_view> remote_url_patterns;
};

/// The build's one capability, resolved from config/capability.json when the program was built.
CapabilityTexts shell_capability();

/// One entry per command key, each with its grants in order (local, then each remote pattern);
/// every grant holds its own pattern objects, copied from one compilation of each text. A pattern
/// that fails to compile is a fatal error on the calling thread: these are compiled-in constants,
/// so a correct build never takes that path.
pane::GrantedCommandTable build_granted_command_table(const CapabilityTexts& capability);

/// The table of shell_capability(): 96 keys with three grants each.
pane::GrantedCommandTable build_granted_command_table();

}  // namespace morvo

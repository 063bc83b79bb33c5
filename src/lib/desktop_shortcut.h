// The desktop shortcut to the running program, made by a hidden process when it is missing:
// "MorvoPDF.lnk" through PowerShell on Windows (powershell_shortcut.h), "MorvoPDF.desktop" through
// /bin/sh elsewhere (desktop_entry.h).
#pragma once

namespace morvo {

/// Starts the hidden shortcut process and returns at once; never waits for it, and every
/// failure (no program path, no desktop folder, a path an entry cannot hold, a failed start) is
/// dropped.
void create_desktop_shortcut();

}  // namespace morvo

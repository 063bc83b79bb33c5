// One running instance per user: a second start hands its arguments to the first and exits.
//
// The guard is named from the application's identifier: a lock file and a Unix socket in
// $XDG_RUNTIME_DIR/<identifier>/ (or <temp folder>/<identifier>-<uid>/ without a runtime folder),
// a folder of mode 0700 that must belong to this user and must not be a symbolic link.
//
// - The start that takes the lock is the first instance. It listens on the socket, on the default
//   GLib main context, and calls the callback for each later start.
// - A start that finds the lock held sends its working folder and arguments to the first and
//   waits for its answer; the plugin's start then reports exit_process (exit code 0).
// - A lock holder that does not listen yet is given two seconds to start listening; after that
//   the start goes on as a further instance. A first instance that died leaves no lock behind:
//   the next start becomes the first.
// - An unusable guard folder is reported on standard error and the start goes on unguarded.
// - The first instance releases the guard in its exit hook.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pane/app.h"

namespace pane {

/// Called in the first instance, on the event-loop thread, once per later start. `args` is the
/// later start's command line (the program first), `cwd` its working folder; texts are UTF-8,
/// with invalid sequences replaced.
using SecondInstanceCallback =
    std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

/// The plugin, named "single-instance".
std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback);

}  // namespace pane

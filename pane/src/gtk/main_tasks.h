// Work handed to the GLib main loop of the main thread. The task is owned by its source and
// destroyed with it, whether it ran or not. Both calls may be made from any thread and always
// queue: the task runs on a later turn of the main loop, never within the call.
#pragma once

#include <functional>

namespace pane::gtk {

/// At idle priority: after pending input and redraws (the close request, the save dialog).
void post_idle(std::function<void()> task);

/// At default priority: work handed over from another thread.
void post_to_main(std::function<void()> task);

}  // namespace pane::gtk

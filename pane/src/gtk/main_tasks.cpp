#include "gtk/main_tasks.h"

#include <glib.h>

namespace pane::gtk {
namespace {

using Task = std::function<void()>;

gboolean run_once(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_task(gpointer data) { delete static_cast<Task*>(data); }

void post(int priority, Task task) {
  // g_idle_add_full attaches to the main thread's default context and wakes it from any thread.
  g_idle_add_full(priority, run_once, new Task(std::move(task)), destroy_task);
}

}  // namespace

void post_idle(std::function<void()> task) { post(G_PRIORITY_DEFAULT_IDLE, std::move(task)); }

void post_to_main(std::function<void()> task) { post(G_PRIORITY_DEFAULT, std::move(task)); }

}  // namespace pane::gtk

// Groups whose commands are not implemented on this platform yet.
#include "groups.h"

namespace pane::detail {

std::unique_ptr<CommandGroup> make_path_group() { return std::make_unique<EmptyGroup>("path"); }
std::unique_ptr<CommandGroup> make_event_group() { return std::make_unique<EmptyGroup>("event"); }
std::unique_ptr<CommandGroup> make_window_group() { return std::make_unique<EmptyGroup>("window"); }
std::unique_ptr<CommandGroup> make_webview_group() {
  return std::make_unique<EmptyGroup>("webview");
}
std::unique_ptr<CommandGroup> make_resources_group() {
  return std::make_unique<EmptyGroup>("resources");
}
std::unique_ptr<CommandGroup> make_image_group() { return std::make_unique<EmptyGroup>("image"); }
std::unique_ptr<CommandGroup> make_menu_group() { return std::make_unique<EmptyGroup>("menu"); }
std::unique_ptr<CommandGroup> make_channel_group() {
  return std::make_unique<EmptyGroup>("__channel__");
}

}  // namespace pane::detail

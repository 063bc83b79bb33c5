// The core command groups in their registration order. Each group answers only the commands it
// implements; every other command of the group is "not found".
#include "../app_core.h"
#include "groups.h"

namespace pane::detail {

std::vector<std::unique_ptr<CommandGroup>> make_core_command_groups() {
  std::vector<std::unique_ptr<CommandGroup>> groups;
  groups.push_back(make_path_group());
  groups.push_back(make_event_group());
  groups.push_back(make_window_group());
  groups.push_back(make_webview_group());
  groups.push_back(make_app_group());
  groups.push_back(make_resources_group());
  groups.push_back(make_image_group());
  groups.push_back(make_menu_group());
  groups.push_back(make_channel_group());
  return groups;
}

}  // namespace pane::detail

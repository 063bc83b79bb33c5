// Factories of the core command groups; one file per group.
#pragma once

#include <memory>

#include "../command_group.h"

namespace pane::detail {

std::unique_ptr<CommandGroup> make_path_group();
std::unique_ptr<CommandGroup> make_event_group();
std::unique_ptr<CommandGroup> make_window_group();
std::unique_ptr<CommandGroup> make_webview_group();
std::unique_ptr<CommandGroup> make_app_group();
std::unique_ptr<CommandGroup> make_resources_group();
std::unique_ptr<CommandGroup> make_image_group();
std::unique_ptr<CommandGroup> make_menu_group();
/// The framework's own channel group ("plugin:__channel__|fetch").
std::unique_ptr<CommandGroup> make_channel_group();

/// A group that has no commands yet.
class EmptyGroup : public CommandGroup {
 public:
  explicit EmptyGroup(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }
  bool handle(std::string_view, InvokeRequest&) override { return false; }

 private:
  std::string_view name_;
};

}  // namespace pane::detail

// Groups whose commands are not implemented on this platform yet.
#include "groups.h"

namespace pane::detail {

std::unique_ptr<CommandGroup> make_channel_group() {
  return std::make_unique<EmptyGroup>("__channel__");
}

}  // namespace pane::detail

#include "pane/web_view.h"

namespace pane {

// An empty address from the engine opens about:blank instead.
std::optional<Url> new_window_address(std::string_view engine_uri) {
  return Url::parse(engine_uri.empty() ? std::string_view("about:blank") : engine_uri);
}

}  // namespace pane

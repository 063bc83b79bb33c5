#pragma once

namespace pane {

/// Width x height in logical pixels.
struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

}  // namespace pane

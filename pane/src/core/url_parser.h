// The URL standard's basic URL parser (no state override), as a state machine over the input's
// UTF-8 bytes. `Url::parse` runs it without a base; a base makes relative input resolvable.
#pragma once

#include <optional>
#include <string_view>

#include "pane/url.h"

namespace pane::detail {

class UrlParser {
 public:
  /// `input` parsed against `base` (nullptr: no base); nothing on failure.
  static std::optional<Url> parse(std::string_view input, const Url* base);
};

}  // namespace pane::detail

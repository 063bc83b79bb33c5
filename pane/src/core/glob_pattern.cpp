/*
 * Compiles a glob made of literal text and '*' wildcards into the literal pieces between stars,
 * refusing '?' and '[', and matches text by handing those pieces to match_pieces.
 */
#include "pane/authority.h"
#include "wildcard.h"

namespace pane {

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
  if (text.find_first_of("?[") != std::string_view::npos) {
    return Error{"glob pattern \"" + std::string(text) +
                 "\" uses \"?\" or \"[\", which window and web-view patterns do not support"};
  }
  GlobPattern pattern;
  pattern.source_ = std::string(text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t star = text.find('*', start);
    // When no star remains, star is npos, so substr takes the rest: "a*b*" gives pieces "a", "b",
    // "", and a lone "*" gives two empty pieces.
    pattern.pieces_.emplace_back(text.substr(start, star - start));
    if (star == std::string_view::npos) break;
    start = star + 1;
  }
  return pattern;
}

bool GlobPattern::matches(std::string_view text) const {
  return detail::match_pieces(pieces_, text);
}

}  // namespace pane

// Matching against literal pieces joined by "*" wildcards, shared by the glob and URL patterns.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pane::detail {

/// True when `text` is pieces[0], any run, pieces[1], ..., any run, pieces[n-1]; a single piece
/// must equal the whole text. Linear in the text per middle piece; allocates nothing.
bool match_pieces(std::span<const std::string> pieces, std::string_view text);

}  // namespace pane::detail

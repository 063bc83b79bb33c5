#include "wildcard.h"

namespace pane::detail {

bool match_pieces(std::span<const std::string> pieces, std::string_view text) {
  if (pieces.empty()) return false;
  if (pieces.size() == 1) return text == pieces.front();
  const std::string& first = pieces.front();
  const std::string& last = pieces.back();
  if (text.size() < first.size() + last.size()) return false;
  if (!text.starts_with(first) || !text.ends_with(last)) return false;
  // Between the anchored ends, taking each middle piece at its leftmost place leaves the most
  // room for the rest, so no backtracking is needed.
  const std::string_view middle =
      text.substr(first.size(), text.size() - first.size() - last.size());
  std::size_t at = 0;
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    const std::size_t found = middle.find(pieces[i], at);
    if (found == std::string_view::npos) return false;
    at = found + pieces[i].size();
  }
  return true;
}

}  // namespace pane::detail

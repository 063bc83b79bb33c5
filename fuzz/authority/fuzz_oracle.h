// A slow, obviously correct wildcard matcher to check the fast one against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Dynamic programming over (piece position, text position): "*" between pieces matches any run
/// without a line terminator when `line_terminators_stop` is set, any run at all otherwise.
inline bool reference_match(const std::vector<std::string>& pieces, std::string_view text,
                            bool line_terminators_stop) {
  // Flatten into a pattern of literal bytes and wildcards.
  std::vector<int> pattern;  // byte value, or -1 for a wildcard
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) pattern.push_back(-1);
    for (unsigned char c : pieces[i]) pattern.push_back(c);
  }
  auto stops = [&](std::size_t at) {
    if (!line_terminators_stop) return false;
    if (text[at] == '\n' || text[at] == '\r') return true;
    return at + 2 < text.size() && text[at] == '\xE2' && text[at + 1] == '\x80' &&
           (text[at + 2] == '\xA8' || text[at + 2] == '\xA9');
  };
  // A line terminator anywhere can only be matched by a wildcard, which refuses it.
  if (line_terminators_stop) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (stops(i)) return false;
    }
  }
  std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
  row[0] = 1;
  for (int p : pattern) {
    std::fill(next.begin(), next.end(), 0);
    if (p < 0) {
      char reachable = 0;
      for (std::size_t j = 0; j <= text.size(); ++j) {
        reachable |= row[j];
        next[j] = reachable;
      }
    } else {
      for (std::size_t j = 0; j < text.size(); ++j) {
        if (row[j] && static_cast<unsigned char>(text[j]) == p) next[j + 1] = 1;
      }
    }
    row.swap(next);
  }
  return row[text.size()] != 0;
}

}  // namespace fuzz

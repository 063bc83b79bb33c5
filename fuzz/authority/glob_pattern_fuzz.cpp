// Glob compile and match, checked against a reference matcher.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_oracle.h"
#include "pane/authority.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Pattern, then a NUL, then the text to match.
  const std::size_t split = input.find('\0');
  const std::string_view pattern_text = input.substr(0, split);
  const std::string_view text =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  auto pattern = pane::GlobPattern::compile(pattern_text);
  if (!pattern) return 0;
  std::vector<std::string> pieces(1);
  for (char c : pattern_text) {
    if (c == '*') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  if (pattern->matches(text) != fuzz::reference_match(pieces, text, false)) std::abort();
  return 0;
}

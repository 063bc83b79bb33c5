// The syntax side of URL patterns: the WHATWG tokenizer, the constructor-string parser that splits
// a pattern into its components, and the reading of one component's pattern string.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pane/result.h"

namespace pane::detail {

enum class TokenType {
  open,               // "{"
  close,              // "}"
  regexp,             // "(...)"
  name,               // ":name"
  character,          // any other code point
  escaped_character,  // "\x"
  other_modifier,     // "?" or "+"
  asterisk,           // "*"
  end,
  invalid_character,  // what the lenient policy makes of a tokenizing error
};

struct Token {
  TokenType type;
  /// Byte offset of the token in the input.
  std::size_t index;
  std::string_view value;
};

enum class TokenizePolicy { strict, lenient };

/// Tokens of `input`, always ending with an `end` token. The views point into `input`. Strict
/// tokenizing fails on the first error; lenient tokenizing turns it into an invalid character.
Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

enum Component : std::size_t {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kComponentCount,
};

/// The components a constructor string names, as pattern strings; absent ones stay empty.
using PatternInit = std::array<std::optional<std::string>, kComponentCount>;

/// Asked once the protocol is known: whether its pattern string matches a special scheme.
using ProtocolIsSpecial = std::function<Result<bool>(std::string_view protocol_pattern)>;

/// Splits a constructor string ("https://*.example.com/path?query#hash") into components.
Result<PatternInit> parse_constructor_string(std::string_view input,
                                             const ProtocolIsSpecial& protocol_is_special);

/// One component's pattern string as literal pieces between "*" wildcards (one piece when there is
/// no wildcard). Escapes are resolved. Everything beyond fixed text and "*" (named groups,
/// regular expressions, "{...}" groups, modifiers) is refused.
Result<std::vector<std::string>> parse_component_pieces(std::string_view pattern);

}  // namespace pane::detail

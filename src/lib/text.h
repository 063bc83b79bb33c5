// Small text helpers for UTF-8 file content.
#pragma once

#include <string>
#include <string_view>

namespace morvo {

/// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// The text without characters of the Unicode White_Space property at either end. The input
/// must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace morvo

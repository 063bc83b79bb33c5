/*
 * Decodes UTF-8 one sequence at a time with decode_at, which both the validity check and the trim
 * use. is_valid_utf8 walks the bytes sequence by sequence and fails on the first malformed one;
 * the trim drops White_Space characters from the front, then steps back over continuation bytes to
 * find each last character and drops those too.
 */
#include "lib/text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace morvo {
namespace {

// The characters with the White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool is_white_space(char32_t c) {
  for (char32_t w : kWhiteSpace) {
    if (w == c) return true;
  }
  return false;
}

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// Decodes the sequence starting at `i`; nothing when it is malformed.
std::optional<Decoded> decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return Decoded{b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte sets the length, its payload bits and the smallest value that length may hold; a
  // continuation or unknown lead byte gives nothing.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + len > s.size()) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Example: C0 80 decodes to 0, below the 0x80 minimum of a two-byte form, so it is rejected; ED
  // A0 80 decodes to 0xD800, a surrogate, and is rejected too.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto d = decode_at(bytes, i);
    if (!d) return false;
    i += d->length;
  }
  return true;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto d = decode_at(text, begin);
    if (!d || !is_white_space(d->code_point)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto d = decode_at(text, start);
    // A sequence that does not end exactly at `end` stops the trim rather than dropping part of a
    // character.
    if (!d || start + d->length != end || !is_white_space(d->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace morvo

// The URL standard's percent-encode sets and the encoder the parser appends with.
#pragma once

#include <cstdint>
#include <string>

namespace pane::detail {

enum class EncodeSet : std::uint8_t {
  c0_control,     // C0 controls and everything above "~"
  fragment,       // C0 controls, space, " < > `
  query,          // C0 controls, space, " # < >
  special_query,  // the query set and '
  path,           // the query set and ? ^ ` { }
  userinfo,       // the path set and / : ; = @ [ \ ] |
};

/// Whether `byte` is percent-encoded in `set`. Bytes of multi-byte UTF-8 sequences always are.
constexpr bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) return true;
  const auto c = static_cast<char>(byte);
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::special_query:
      return in_encode_set(byte, EncodeSet::query) || c == '\'';
    case EncodeSet::path:
      return in_encode_set(byte, EncodeSet::query) || c == '?' || c == '^' || c == '`' ||
             c == '{' || c == '}';
    case EncodeSet::userinfo:
      return in_encode_set(byte, EncodeSet::path) || c == '/' || c == ':' || c == ';' || c == '=' ||
             c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
  }
  return true;
}

/// Appends `byte` to `out`, as "%XX" when the set says so.
inline void append_encoded(std::string& out, char byte, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(byte);
  if (!in_encode_set(u, set)) {
    out += byte;
    return;
  }
  const char encoded[3] = {'%', kHex[u >> 4], kHex[u & 15]};
  out.append(encoded, 3);
}

}  // namespace pane::detail

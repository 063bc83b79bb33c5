/*
 * Turns the text of an authority's host into its serialized form, or refuses it. Bracketed text is
 * parsed as eight IPv6 pieces and written back compressed. Non-special input becomes an opaque
 * host, percent-encoded in the C0 set. Special input is percent-decoded and mapped to ASCII,
 * through ICU's UTS #46 only when it has non-ASCII bytes or an "xn--" label, and is then checked
 * for forbidden bytes. A domain whose last label is numeric is then read as IPv4 and rewritten as
 * dotted decimal. The ICU converter is opened once and shared by all calls.
 */
#include "url_host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>

#include "url_encode.h"

namespace pane::detail {
namespace {

// Bytes no host may contain, whether opaque or a domain.
bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains also refuse C0 controls, '%' and DEL; '%' has been decoded before this check.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns -1 for a non-hex character, and callers test for a result of at least 0.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ---- IPv6 -----------------------------------------------------------------------------------

using Ipv6 = std::array<std::uint16_t, 8>;

// Fills eight 16-bit pieces. compress holds the piece index where "::" stood, and the pieces read
// after it are moved to the end once parsing is done.
std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  auto c = [&]() -> int { return at < input.size() ? static_cast<unsigned char>(input[at]) : -1; };
  auto is_digit = [](int ch) { return ch >= '0' && ch <= '9'; };

  // A leading ':' must be part of "::"; a lone leading colon is refused.
  if (c() == ':') {
    if (at + 1 >= input.size() || input[at + 1] != ':') return std::nullopt;
    at += 2;
    compress = ++piece;
  }
  while (c() != -1) {
    // A ninth piece is refused.
    if (piece == 8) return std::nullopt;
    if (c() == ':') {
      // Only one "::" may appear.
      if (compress) return std::nullopt;
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // A piece has at most four hex digits; a fifth digit is neither ':' nor '.', so the checks
    // below refuse it.
    while (length < 4 && c() != -1 && hex_value(static_cast<char>(c())) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<char>(c())));
      ++at;
      ++length;
    }
    if (c() == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // Rewinds so that the digits just read as hex are read again as decimal.
      at -= length;
      // The IPv4 part needs two free pieces.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != -1) {
        if (numbers_seen > 0) {
          if (c() != '.' || numbers_seen >= 4) return std::nullopt;
          ++at;
        }
        if (!is_digit(c())) return std::nullopt;
        int part = -1;
        while (is_digit(c())) {
          const int number = c() - '0';
          // part is 0 only after a leading "0", so another digit after it is refused.
          if (part == 0) return std::nullopt;  // no leading zero
          part = part < 0 ? number : part * 10 + number;
          if (part > 255) return std::nullopt;
          ++at;
        }
        // Two numbers fill one piece: "192.168" gives 192*256+168 = 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + part);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (c() == ':') {
      ++at;
      // A single trailing ':' is refused.
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For "::1", compress is 1, "1" lands in piece 1 and piece becomes 2, so swaps is 1 and piece
    // 1 is swapped into piece 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  // Starting best at 1 means a single zero piece is never compressed.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best) {
      best = end - i;
      compress = i;
    }
    // Jumps past a zero run, or advances by one past a non-zero piece.
    i = end == i ? i + 1 : end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // Mid-address only one ':' is added, because the piece before the run already wrote its own
      // ':'. For pieces 1,0,0,0,0,0,0,1 this yields "[1::1]".
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 15U;
      // Leading zero digits are skipped, but the last digit always prints, so 0 becomes "0".
      if (leading && digit == 0 && shift > 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---- IPv4 -----------------------------------------------------------------------------------

// Values above this are out of range whatever the form; saturating keeps long inputs harmless.
constexpr std::uint64_t kIpv4Cap = std::uint64_t{1} << 40;

// "0x"/"0X" selects hex, a leading "0" selects octal, and anything else is decimal: "010" is 8 and
// "0x10" is 16. "0x" alone leaves no digits and reads as 0.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    radix = 8;
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const int digit = hex_value(c);
    // Rejects any digit at or above the radix, so "09" fails as octal.
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = value * radix + static_cast<unsigned>(digit);
    if (value > kIpv4Cap) value = kIpv4Cap;
  }
  return value;
}

// Looks only at the last label, after dropping one trailing dot. That label must be all decimal
// digits or a valid IPv4 number such as "0x1f".
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const auto dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool digits = true;
  for (char c : last) digits = digits && c >= '0' && c <= '9';
  return digits || parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  // Drops one trailing dot, but not when the input is just ".".
  if (!domain.empty() && domain.back() == '.' && domain.size() > 1) domain.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (std::size_t begin = 0;;) {
    const auto dot = domain.find('.', begin);
    const auto part = domain.substr(begin, dot == std::string_view::npos ? dot : dot - begin);
    // A fifth part is refused.
    if (count == 4) return std::nullopt;
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    begin = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Every part but the last must fit in one byte.
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills the bytes that are left. With two parts it must be below 2^24: "1.65536"
  // gives 0x01000000 + 0x10000 = 1.1.0.0. Saturated values at the cap always fail this test.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 255U);
    if (shift > 0) out += '.';
  }
  return out;
}

// ---- domains --------------------------------------------------------------------------------

struct IdnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// The options browsers use: nontransitional processing, the bidi and joiner rules; hyphen
// placement and DNS lengths are not checked (CheckHyphens=false, VerifyDnsLength=false).
const UIDNA* uts46() {
  // A function-local static is initialized once, even when threads race. If ICU fails to open, the
  // pointer stays null and every conversion returns nothing.
  static const std::unique_ptr<UIDNA, IdnaClose> idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, IdnaClose> made(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                                               UIDNA_NONTRANSITIONAL_TO_ASCII |
                                                               UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                                           &status));
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return idna.get();
}

// Error bits for the checks the options above leave off.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  // The size bound keeps the length within the int32_t that ICU takes.
  if (idna == nullptr || domain.size() > 0x7FFFFFF) return std::nullopt;
  // The first buffer is a guess. On overflow, ICU reports the needed length, and the loop tries
  // once more with that size.
  std::string out(domain.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    // Any error bit outside the ignored set refuses the domain.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

bool needs_uts46(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  }
  // A label in Punycode form ("xn--") is decoded and checked, even when all ASCII.
  for (std::size_t begin = 0; begin <= domain.size();) {
    const auto label = domain.substr(begin, 4);
    if (label.size() == 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
        label[2] == '-' && label[3] == '-') {
      return true;
    }
    const auto dot = domain.find('.', begin);
    if (dot == std::string_view::npos) break;
    begin = dot + 1;
  }
  return false;
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::optional<std::string> ascii;
  if (needs_uts46(domain)) {
    ascii = uts46_to_ascii(domain);
    if (!ascii) return std::nullopt;
  } else {
    // Without UTS #46 work, mapping is lower-casing.
    ascii.emplace(domain.size(), '\0');
    for (std::size_t i = 0; i < domain.size(); ++i) (*ascii)[i] = ascii_lower(domain[i]);
  }
  // A mapping that yields nothing is refused, so "." and an empty result both fail.
  if (ascii->empty()) return std::nullopt;
  for (char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return ascii;
}

// A '%' without two hex digits after it is copied unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return std::nullopt;
    // Only controls and bytes above '~' are encoded, so non-ASCII bytes become %XX.
    append_encoded(out, c, EncodeSet::c0_control);
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    // Rejects a lone "[" and any text that lacks a closing "]".
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // Opaque hosts accept empty input, which yields an empty host.
  if (!special) return parse_opaque_host(input);
  if (input.empty()) return std::nullopt;
  // Decoding only when a '%' is present avoids a copy.
  auto ascii = input.find('%') == std::string_view::npos ? domain_to_ascii(input)
                                                         : domain_to_ascii(percent_decode(input));
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace pane::detail

/*
 * Compiles a URL pattern string into literal pieces split at "*" wildcards, one list per URL
 * component, and tests URLs against the result. `UrlPattern::parse` has the syntax layer split the
 * string into components. It fills absent components with "*" and drops a special scheme's default
 * port. It then canonicalizes each piece in component order, so the protocol's specialness is
 * known before the hostname and pathname are compiled. `components_` holds pattern strings rebuilt
 * from the canonical pieces. `UrlMatchSubject` gathers a URL's component views and serialized text
 * once. `matches` then tests each non-wildcard component and caches a line-terminator scan in the
 * subject.
 */
#include <array>
#include <charconv>
#include <string>

#include "pane/authority.h"
#include "url_pattern_syntax.h"
#include "wildcard.h"

namespace pane {

namespace detail {

// `pieces` is indexed by `Component`. A lone "*" compiles to two empty pieces, the text before and
// after the wildcard, and `any` records exactly that shape.
struct CompiledUrlPattern {
  std::array<std::vector<std::string>, kComponentCount> pieces;
  /// Components that are a lone "*", which need no test of their own.
  std::array<bool, kComponentCount> any{};
};

}  // namespace detail

namespace {

using detail::Component;
using Pieces = std::vector<std::string>;

struct SpecialScheme {
  std::string_view name;
  std::string_view default_port;
};
// Each special scheme with its default port as text ("file" has none). `parse` compares these
// against raw pattern strings, and `matches_special_scheme` compares them against compiled
// protocol pieces.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"ftp", "21"}, {"file", ""}, {"http", "80"}, {"https", "443"}, {"ws", "80"}, {"wss", "443"}}};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The URL standard's percent-encode sets, beyond the C0 controls and everything above "~".
constexpr std::string_view kUserinfoSet = " \"#<>?`{}/:;=@[\\]^|";
constexpr std::string_view kPathSet = " \"#<>?`{}";
constexpr std::string_view kSpecialQuerySet = " \"#<>'";
constexpr std::string_view kFragmentSet = " \"<>`";

// Encodes every byte below 0x20 or above 0x7E, plus each byte in `set`, as "%" and two uppercase
// hex digits. Multi-byte UTF-8 is encoded byte by byte: a space becomes "%20" when listed in
// `set`, and a byte 0xC3 always becomes "%C3".
std::string percent_encode(std::string_view text, std::string_view set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || set.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Each piece is checked on its own, so a piece after a "*" must also start with a letter.
// "HTTP+ws" becomes "http+ws", while "h*-x" fails on the piece "-x". Empty text yields an empty
// string.
Result<std::string> canonical_protocol(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool ok = is_ascii_alpha(c) ||
                    (!out.empty() && (is_ascii_digit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return Error{"invalid protocol \"" + std::string(text) + "\""};
    out += ascii_lower(c);
  }
  return out;
}

// Literal host text must already be ASCII; IPv6 literals and international names are refused
// rather than half-converted.
Result<std::string> canonical_hostname(std::string_view text, bool special) {
  // Together with the range check, this refuses spaces, controls and every non-ASCII byte.
  constexpr std::string_view kForbidden = " #%/:<>?@[\\]^|";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E || kForbidden.find(c) != std::string_view::npos) {
      return Error{"unsupported hostname \"" + std::string(text) + "\""};
    }
    // Only special schemes have case-insensitive hosts, so other hosts keep their case.
    out += special ? ascii_lower(c) : c;
  }
  return out;
}

Result<std::string> canonical_port(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return Error{"invalid port \"" + std::string(text) + "\""};
    value = value * 10 + static_cast<unsigned>(c - '0');
    // The check runs after each digit, so `value` never exceeds 65535 before the next multiply and
    // cannot wrap. Leading zeros vanish: "0080" becomes "80".
    if (value > 65535) return Error{"invalid port \"" + std::string(text) + "\""};
  }
  return std::to_string(value);
}

Result<std::string> canonical_piece(Component component, std::string_view text, bool special) {
  switch (component) {
    case detail::kProtocol:
      return canonical_protocol(text);
    case detail::kUsername:
    case detail::kPassword:
      return percent_encode(text, kUserinfoSet);
    case detail::kHostname:
      return canonical_hostname(text, special);
    case detail::kPort:
      return canonical_port(text);
    case detail::kPathname: {
      // An empty set still encodes controls and bytes above "~".
      if (!special) return percent_encode(text, {});
      std::string path(text);
      // Special paths treat a backslash as a slash before encoding.
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
      return percent_encode(path, kPathSet);
    }
    case detail::kSearch:
      return percent_encode(text, kSpecialQuerySet);
    // Only `kHash` reaches this branch.
    default:
      return percent_encode(text, kFragmentSet);
  }
}

Result<Pieces> compile_component(Component component, std::string_view pattern, bool special) {
  auto pieces = detail::parse_component_pieces(pattern);
  if (!pieces) return pieces.error();
  for (std::string& piece : *pieces) {
    // Empty pieces are the text next to a wildcard at an edge of the pattern and need no canonical
    // form.
    if (piece.empty()) continue;
    auto canonical = canonical_piece(component, piece, special);
    if (!canonical) return canonical.error();
    piece = std::move(canonical).value();
  }
  return pieces;
}

bool matches_special_scheme(const Pieces& protocol) {
  for (const auto& scheme : kSpecialSchemes) {
    // Protocol pieces may hold wildcards, so "http*" counts as special because it matches both
    // "http" and "https".
    if (detail::match_pieces(protocol, scheme.name)) return true;
  }
  return false;
}

// The pattern string that reads back as these pieces.
std::string pattern_string(const Pieces& pieces) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Each "*" separates pieces, and pattern syntax characters inside a piece are
    // backslash-escaped so that reparsing gives the same pieces. For example, {"", "a+b"} becomes
    // "*a\+b".
    if (i > 0) out += '*';
    for (char c : pieces[i]) {
      if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

// A wildcard never matches a line terminator, and literal pieces never hold one (they are
// percent-encoded or refused), so a URL holding one in any component matches no pattern. The
// serialized URL holds every component, and its separators are ASCII, so one scan of it decides.
bool has_line_terminator(std::string_view text) {
  // Searches for single bytes (memchr) rather than a byte loop: this runs on every page call.
  if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
    return true;
  }
  // U+2028 and U+2029 in UTF-8.
  for (std::size_t at = text.find('\xE2'); at != std::string_view::npos;
       at = text.find('\xE2', at + 1)) {
    // `substr` clamps at the end, so a 0xE2 in the last two bytes gives a shorter `rest` that
    // matches neither sequence.
    const std::string_view rest = text.substr(at + 1, 2);
    if (rest == "\x80\xA8" || rest == "\x80\xA9") return true;
  }
  return false;
}

Error pattern_error(std::string_view text, const Error& why) {
  return Error{"invalid URL pattern \"" + std::string(text) + "\": " + why.message};
}

}  // namespace

Result<UrlPattern> UrlPattern::parse(std::string_view text) {
  const detail::ProtocolIsSpecial protocol_is_special =
      [](std::string_view protocol) -> Result<bool> {
    auto pieces = compile_component(detail::kProtocol, protocol, false);
    if (!pieces) return pieces.error();
    return matches_special_scheme(*pieces);
  };
  auto parsed = detail::parse_constructor_string(text, protocol_is_special);
  if (!parsed) return pattern_error(text, parsed.error());
  detail::PatternInit init = std::move(parsed).value();
  if (!init[detail::kProtocol]) return pattern_error(text, Error{"it names no protocol"});

  // The framework's reading of a pattern written as an origin: any path, query and fragment.
  for (Component c : {detail::kSearch, detail::kHash}) {
    if (!init[c] || init[c]->empty()) init[c] = "*";
  }
  if (!init[detail::kPathname] || init[detail::kPathname]->empty() ||
      *init[detail::kPathname] == "/") {
    init[detail::kPathname] = "*";
  }
  for (auto& component : init) {
    if (!component) component = "*";
  }
  for (const auto& scheme : kSpecialSchemes) {
    if (*init[detail::kProtocol] == scheme.name && *init[detail::kPort] == scheme.default_port) {
      init[detail::kPort] = std::string();
    }
  }

  auto compiled = std::make_shared<detail::CompiledUrlPattern>();
  bool special = false;
  // `kProtocol` is component 0, so `special` is set before any component that reads it is
  // compiled.
  for (std::size_t i = 0; i < detail::kComponentCount; ++i) {
    const auto component = static_cast<Component>(i);
    auto pieces = compile_component(component, *init[i], special);
    if (!pieces) return pattern_error(text, pieces.error());
    compiled->pieces[i] = std::move(pieces).value();
    compiled->any[i] = compiled->pieces[i] == Pieces{"", ""};
    if (component == detail::kProtocol) special = matches_special_scheme(compiled->pieces[i]);
  }

  UrlPattern pattern;
  const auto& p = compiled->pieces;
  // These strings show the canonical form, so a protocol written "HTTPS" reads back as "https".
  pattern.components_ = {pattern_string(p[detail::kProtocol]), pattern_string(p[detail::kUsername]),
                         pattern_string(p[detail::kPassword]), pattern_string(p[detail::kHostname]),
                         pattern_string(p[detail::kPort]),     pattern_string(p[detail::kPathname]),
                         pattern_string(p[detail::kSearch]),   pattern_string(p[detail::kHash])};
  pattern.compiled_ = std::move(compiled);
  return pattern;
}

UrlMatchSubject::UrlMatchSubject(const Url& url) {
  // `port_text_` is the subject's own buffer, so the port view stays valid for as long as the
  // subject exists.
  std::string_view port;
  if (url.port()) {
    const auto written =
        std::to_chars(port_text_.data(), port_text_.data() + port_text_.size(), *url.port());
    port = std::string_view(port_text_.data(),
                            static_cast<std::size_t>(written.ptr - port_text_.data()));
  }
  // An absent host, query or fragment becomes empty text, which only a pattern accepting empty
  // text can match.
  auto text = [](const std::optional<std::string>& part) {
    return part ? std::string_view(*part) : std::string_view();
  };
  static_assert(kComponentCount == detail::kComponentCount);
  components_ = {url.scheme(), url.username(), url.password(),    text(url.host()),
                 port,         url.path(),     text(url.query()), text(url.fragment())};
  // `href_` keeps the serialized URL for the line-terminator scan, which runs only if the
  // component checks pass.
  href_ = url.str();
}

bool UrlPattern::matches(const Url& url) const { return matches(UrlMatchSubject(url)); }

bool UrlPattern::matches(const UrlMatchSubject& url) const {
  // A pattern without compiled pieces matches nothing.
  if (!compiled_) return false;
  const auto& p = compiled_->pieces;
  for (std::size_t i = 0; i < detail::kComponentCount; ++i) {
    if (!compiled_->any[i] && !detail::match_pieces(p[i], url.components_[i])) return false;
  }
  // A negative `line_terminator_` means not yet scanned. The result is cached in the subject, so
  // testing one subject against many patterns scans it once at most.
  if (url.line_terminator_ < 0) url.line_terminator_ = has_line_terminator(url.href_) ? 1 : 0;
  return url.line_terminator_ == 0;
}

}  // namespace pane

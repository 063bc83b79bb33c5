// Semantic Versioning 2.0.0: a hand-written scanner over the semver.org grammar.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "pane/config.h"

namespace pane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  // ASCII letters, digits and hyphen only, so no locale affects which identifiers are accepted.
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string describe(char c) {
  // Control bytes and bytes from 0x7f up are shown in hex, so a tab reads "byte 0x09" rather than
  // an invisible character.
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 0xf];
  }
  return std::string("character '") + c + "'";
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  // Precondition: not at_end; every caller checks first.
  char peek() const { return text_[pos_]; }
  void advance() { ++pos_; }

  /// One numeric part of the version core: "0" or a digit run without a leading zero, in range.
  Result<std::uint64_t> number(std::string_view what) {
    if (at_end()) return make_error("unexpected end of input while parsing " + std::string(what));
    if (!is_digit(peek())) {
      return make_error("unexpected " + describe(peek()) + " while parsing " + std::string(what));
    }
    const std::size_t start = pos_;
    std::uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Checks before multiplying: value*10+digit exceeds the maximum exactly when value is above
      // (max-digit)/10. With 1844674407370955161 read so far, a final 5 fits and gives the
      // maximum, while a final 6 is refused.
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return make_error("value of " + std::string(what) + " exceeds the 64-bit range");
      }
      value = value * 10 + digit;
      advance();
    }
    // Checked after the whole run is read, so "01" reports a leading zero instead of stopping
    // after "0" and then tripping over the "1".
    if (pos_ - start > 1 && text_[start] == '0') {
      return make_error("invalid leading zero in " + std::string(what));
    }
    return value;
  }

  Result<void> expect_dot(std::string_view after) {
    if (at_end()) {
      return make_error("unexpected end of input after " + std::string(after));
    }
    if (peek() != '.') {
      return make_error("unexpected " + describe(peek()) + " after " + std::string(after));
    }
    advance();
    return {};
  }

  /// Dot-separated identifiers up to the end of the text or `stop`; numeric pre-release
  /// identifiers must not have a leading zero.
  Result<std::vector<std::string>> identifiers(std::string_view what, bool numeric_rule,
                                               char stop) {
    std::vector<std::string> parts;
    while (true) {
      const std::size_t start = pos_;
      bool all_digits = true;
      while (!at_end() && is_identifier_char(peek())) {
        all_digits = all_digits && is_digit(peek());
        advance();
      }
      const std::string_view part = text_.substr(start, pos_ - start);
      // An empty segment comes from a trailing or doubled dot, or from a stray character. "1.0.0-"
      // and "1.0.0-a..b" report an empty segment, while "1.0.0-$" reports the "$".
      if (part.empty()) {
        if (!at_end() && peek() != '.' && peek() != stop) {
          return make_error("unexpected " + describe(peek()) + " in " + std::string(what));
        }
        return make_error("empty identifier segment in " + std::string(what));
      }
      // Only pre-release identifiers obey the numeric rule: "-01" is refused, but "+01" build
      // metadata is kept.
      if (numeric_rule && all_digits && part.size() > 1 && part.front() == '0') {
        return make_error("invalid leading zero in " + std::string(what));
      }
      parts.emplace_back(part);
      // The stop character is left unread for the caller, which checks for "+" next.
      if (at_end() || peek() == stop) return parts;
      if (peek() != '.') {
        return make_error("unexpected " + describe(peek()) + " in " + std::string(what));
      }
      advance();
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void append_joined(std::string& out, const std::vector<std::string>& parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '.';
    out += parts[i];
  }
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  if (text.empty()) return make_error("empty string, expected a semver version");
  Scanner in(text);
  SemanticVersion version;

  auto major = in.number("major version number");
  if (!major) return major.error();
  if (auto dot = in.expect_dot("major version number"); !dot) return dot.error();
  auto minor = in.number("minor version number");
  if (!minor) return minor.error();
  if (auto dot = in.expect_dot("minor version number"); !dot) return dot.error();
  auto patch = in.number("patch version number");
  if (!patch) return patch.error();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;

  // A pre-release can only follow the patch number directly, and build metadata only comes after
  // it. A "-" inside build metadata is an identifier character, so "1.0.0+b-c" has the single
  // build identifier "b-c".
  if (!in.at_end() && in.peek() == '-') {
    in.advance();
    auto pre = in.identifiers("pre-release identifier", true, '+');
    if (!pre) return pre.error();
    version.pre_release = std::move(pre).value();
  }
  if (!in.at_end() && in.peek() == '+') {
    in.advance();
    // Build metadata passes '\0' as its stop, so it normally runs to the end; a NUL byte stops it,
    // and the check below then refuses that byte.
    auto build = in.identifiers("build metadata", false, '\0');
    if (!build) return build.error();
    version.build = std::move(build).value();
  }
  if (!in.at_end()) {
    return make_error("unexpected " + describe(in.peek()) + " after patch version number");
  }
  return version;
}

// For any text parse accepts, str rebuilds the same text, since numbers carry no leading zeros and
// identifiers are stored verbatim.
std::string SemanticVersion::str() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre_release.empty()) {
    out += '-';
    append_joined(out, pre_release);
  }
  if (!build.empty()) {
    out += '+';
    append_joined(out, build);
  }
  return out;
}

}  // namespace pane

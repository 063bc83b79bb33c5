/*
 * Parses URL text, optionally relative to a base, with a single-pass state machine modeled on the
 * URL standard's basic parser. The input first loses outer controls and spaces and every tab and
 * newline. Each iteration reads one byte, or kEof once past the end. A state passes the byte on to
 * the next state by decrementing p, so the byte is read again. Fields are written straight into
 * the Url, with the path held as a string that has "/" before each segment, and href is built from
 * those fields after the loop.
 */
#include "url_parser.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "url_encode.h"
#include "url_host.h"

namespace pane::detail {
namespace {

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// kEof stands for the position just past the input, and every state sees it once before the loop
// stops.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "%2e" matches case-insensitively, so "%2E" counts as a dot too.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) { return is_drive_letter(s) && s[1] == ':'; }
// A drive letter counts only when followed by the end or a separator: "C:/x" qualifies, "C:x" does
// not.
bool starts_with_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Returns -1 for schemes without a default port; special_scheme relies on that.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool special_scheme(std::string_view scheme) {
  return default_port(scheme) >= 0 || scheme == "file";
}

// A path of segments is held serialized: "/" before each segment.
void append_segment(std::string& path, std::string_view segment) {
  path += '/';
  path += segment;
}

// For "/a/b" this gives "a". For "/a", find returns npos and npos - 1 still reaches the end,
// giving "a".
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  return path.substr(1, path.find('/', 1) - 1);
}

// A file path that is only a normalized drive, such as "/C:", is never shortened.
void shorten_path(std::string& path, bool file) {
  if (file && path.find('/', 1) == std::string::npos &&
      is_normalized_drive_letter(first_segment(path))) {
    return;
  }
  // Cuts off the last segment: "/a/b" becomes "/a".
  if (const auto slash = path.rfind('/'); slash != std::string::npos) path.resize(slash);
}

}  // namespace

std::optional<Url> UrlParser::parse(std::string_view raw, const Url* base) {
  // Leading and trailing C0 controls and spaces go, and so does every tab and newline.
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string_view in = raw.substr(begin, end - begin);
  std::string cleaned;
  // Copies only when the input holds a tab or newline.
  if (in.find_first_of("\t\n\r") != std::string_view::npos) {
    cleaned.reserve(in.size());
    for (char c : in) {
      if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    }
    in = cleaned;
  }

  Url url;
  url.scheme_.clear();
  url.path_.clear();
  url.opaque_path_ = false;
  std::string buffer;
  buffer.reserve(in.size());
  bool special = false;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  // This flag outlives a single '@', so once a ':' is seen, later userinfo text goes to the
  // password.
  bool password_token_seen = false;
  auto set_scheme = [&](std::string_view scheme) {
    url.scheme_ = scheme;
    special = special_scheme(url.scheme_);
  };
  State state = State::scheme_start;
  // "?" starts the query and "#" the fragment wherever the path may end.
  auto enter_query_or_fragment = [&](int c) {
    if (c == '?') {
      url.query_.emplace();
      state = State::query;
    } else if (c == '#') {
      url.fragment_.emplace();
      state = State::fragment;
    } else {
      return false;
    }
    return true;
  };
  auto copy_authority = [&](const Url& from) {
    url.username_ = from.username_;
    url.password_ = from.password_;
    url.host_ = from.host_;
    url.port_ = from.port_;
  };

  const auto n = static_cast<std::ptrdiff_t>(in.size());
  auto next_is = [&](std::ptrdiff_t at, char c) { return at + 1 < n && in[at + 1] == c; };
  auto rest = [&](std::ptrdiff_t at) { return in.substr(static_cast<std::size_t>(at)); };
  // p can become -1 after a decrement, and the loop's ++p brings it back to 0.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in[p]) : kEof;
    const bool ends_authority =
        c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer += lower(c);
          state = State::scheme;
        } else {
          state = State::no_scheme;
          // The same first byte is read again in no_scheme.
          --p;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += lower(c);
        } else if (c == ':') {
          set_scheme(buffer);
          buffer.clear();
          if (url.scheme_ == "file") {
            state = State::file;
          } else if (special && base != nullptr && base->scheme_ == url.scheme_) {
            state = State::special_relative_or_authority;
          } else if (special) {
            state = State::special_authority_slashes;
          } else if (next_is(p, '/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path_ = true;
            state = State::opaque_path;
          }
        } else {
          // Not a scheme after all: start over without one.
          buffer.clear();
          state = State::no_scheme;
          // The loop's ++p sets p to 0, so parsing restarts from the first byte.
          p = -1;
        }
        break;

      case State::no_scheme:
        // Fails without a base, and also with an opaque-path base unless the input is only a
        // fragment.
        if (base == nullptr || (base->opaque_path_ && c != '#')) return std::nullopt;
        if (base->opaque_path_) {
          set_scheme(base->scheme_);
          url.path_ = base->path_;
          url.opaque_path_ = true;
          url.query_ = base->query_;
          url.fragment_.emplace();
          state = State::fragment;
        } else {
          state = base->scheme_ == "file" ? State::file : State::relative;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && next_is(p, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        set_scheme(base->scheme_);
        if (c == '/' || (special && c == '\\')) {
          state = State::relative_slash;
        } else {
          copy_authority(*base);
          url.path_ = base->path_;
          url.query_ = base->query_;
          // At the end, the base's path and query are kept. After "?" or "#" only the path is
          // kept. Any other byte drops the query and the base's last segment.
          if (!enter_query_or_fragment(c) && c != kEof) {
            url.query_.reset();
            shorten_path(url.path_, url.scheme_ == "file");
            state = State::path;
            --p;
          }
        }
        break;

      case State::relative_slash:
        if (special && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority(*base);
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == '/' && next_is(p, '/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password_ : url.username_, b,
                           EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (ends_authority) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          // Backs up over the text buffered since the last '@', and over the current byte, so the
          // host state reads it again.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::host:
        // A ':' inside brackets belongs to an IPv6 literal, not a port.
        if ((c == ':' && !inside_brackets) || ends_authority) {
          // An empty host is refused before a port, and for special schemes at the end of the
          // authority.
          if (c == ':' ? buffer.empty() : special && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, special);
          if (!host) return std::nullopt;
          url.host_ = std::move(*host);
          buffer.clear();
          if (c == ':') {
            state = State::port;
          } else {
            state = State::path_start;
            --p;
          }
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (ends_authority) {
          if (!buffer.empty()) {
            std::uint32_t value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<std::uint32_t>(d - '0');
              // Checking on each digit keeps value from overflowing; anything above 65535 is
              // refused.
              if (value > 65535) return std::nullopt;
            }
            if (static_cast<int>(value) == default_port(url.scheme_)) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<std::uint16_t>(value);
            }
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          // Any byte other than a digit or an authority end is refused.
          return std::nullopt;
        }
        break;

      case State::file:
        set_scheme("file");
        // A file URL always has a host, empty unless set below.
        url.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base != nullptr && base->scheme_ == "file") {
          url.host_ = base->host_;
          url.path_ = base->path_;
          url.query_ = base->query_;
          if (!enter_query_or_fragment(c) && c != kEof) {
            url.query_.reset();
            // Input starting with a drive, such as "C:/x", replaces the base's path instead of
            // resolving against it.
            if (starts_with_drive_letter(rest(p))) {
              url.path_.clear();
            } else {
              shorten_path(url.path_, true);
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base != nullptr && base->scheme_ == "file") {
            url.host_ = base->host_;
            const auto drive = first_segment(base->path_);
            // Keeps the base's drive letter for input like "/x" that names no drive of its own.
            if (!starts_with_drive_letter(rest(p)) && is_normalized_drive_letter(drive)) {
              append_segment(url.path_, drive);
            }
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer)) {
            // "file://C|/": the drive letter is the path's first segment; the path state reads
            // it from the buffer.
            state = State::path;
          } else if (buffer.empty()) {
            url.host_.emplace();
            state = State::path_start;
          } else {
            auto host = parse_host(buffer, true);
            if (!host) return std::nullopt;
            // "localhost" becomes an empty host.
            if (*host == "localhost") host->clear();
            url.host_ = std::move(*host);
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::path_start:
        if (special) {
          state = State::path;
          // For special schemes, a leading slash or backslash is taken as the path's separator;
          // other bytes are read again.
          if (c != '/' && c != '\\') --p;
        } else if (!enter_query_or_fragment(c) && c != kEof) {
          state = State::path;
          if (c != '/') --p;
        }
        break;

      case State::path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (is_double_dot(buffer)) {
            shorten_path(url.path_, url.scheme_ == "file");
            // A ".." at the end keeps a trailing slash: "/a/b/.." gives "/a/".
            if (!slash) append_segment(url.path_, "");
          } else if (is_single_dot(buffer)) {
            if (!slash) append_segment(url.path_, "");
          } else {
            if (url.scheme_ == "file" && url.path_.empty() && is_drive_letter(buffer)) {
              // The first segment of a file path is normalized, so "C|" becomes "C:".
              buffer[1] = ':';
            }
            append_segment(url.path_, buffer);
          }
          buffer.clear();
          // This only acts on '?' or '#'; a '/' or kEof just ends the segment.
          enter_query_or_fragment(c);
        } else {
          append_encoded(buffer, static_cast<char>(c), EncodeSet::path);
        }
        break;

      case State::opaque_path:
        if (c == ' ') {
          // A space stays, except right before "?" or "#", where it could not survive a
          // round trip of the serialization.
          url.path_ += next_is(p, '?') || next_is(p, '#') ? "%20" : " ";
        } else if (c != kEof && !enter_query_or_fragment(c)) {
          // '?' and '#' were consumed by enter_query_or_fragment; every other byte is appended to
          // the opaque path.
          append_encoded(url.path_, static_cast<char>(c), EncodeSet::c0_control);
        }
        break;

      case State::query:
        if (c == '#') {
          url.fragment_.emplace();
          state = State::fragment;
        } else if (c != kEof) {
          append_encoded(*url.query_, static_cast<char>(c),
                         special ? EncodeSet::special_query : EncodeSet::query);
        }
        break;

      case State::fragment:
        if (c != kEof) append_encoded(*url.fragment_, static_cast<char>(c), EncodeSet::fragment);
        break;
    }
    // Stops only after the kEof iteration, so states that finish a segment or host still run at
    // the end.
    if (p >= n) break;
  }

  std::string& href = url.href_;
  href.clear();
  href.reserve(in.size() + 8);
  href += url.scheme_;
  href += ':';
  if (url.host_) {
    href += "//";
    // "@" appears only when there is a username or a password, and ':' only when there is a
    // password.
    if (!url.username_.empty() || !url.password_.empty()) {
      href += url.username_;
      if (!url.password_.empty()) {
        href += ':';
        href += url.password_;
      }
      href += '@';
    }
    href += *url.host_;
    if (url.port_) {
      href += ':';
      href += std::to_string(*url.port_);
    }
  } else if (!url.opaque_path_ && url.path_.starts_with("//")) {
    // Without "/." the path's empty first segment would read back as an authority.
    href += "/.";
  }
  href += url.path_;
  if (url.query_) {
    href += '?';
    href += *url.query_;
  }
  if (url.fragment_) {
    href += '#';
    href += *url.fragment_;
  }
  return url;
}

}  // namespace pane::detail

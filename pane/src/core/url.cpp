#include "pane/url.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace pane {
namespace {

struct SpecialScheme {
  std::string_view name;
  int default_port;
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", -1}}};

const SpecialScheme* find_special(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The WHATWG parser strips leading and trailing C0 controls and spaces and removes every tab
// and newline before anything else.
std::string preprocess(std::string_view text, bool special_hint) {
  auto is_c0_or_space = [](unsigned char c) { return c <= 0x20; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_c0_or_space(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && is_c0_or_space(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (special_hint && c == '\\') c = '/';
    out.push_back(c);
  }
  return out;
}

std::string_view scheme_prefix(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool ok =
        g_ascii_isalpha(c) || (i > 0 && (g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return text.substr(0, colon);
}

// Resolves "." and ".." segments (also their %2e spellings) as the WHATWG path parser does.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 1;  // past the leading "/"
  bool trailing_slash = false;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string_view::npos) next = path.size();
    std::string_view seg = path.substr(i, next - i);
    const std::string lower = ascii_lower(seg);
    const bool last = next == path.size();
    if (lower == "." || lower == "%2e") {
      trailing_slash = last;
    } else if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
      if (!out.empty()) out.pop_back();
      trailing_slash = last;
    } else {
      out.push_back(seg);
      trailing_slash = false;
    }
    i = next + 1;
  }
  std::string result;
  for (auto seg : out) {
    result += '/';
    result += seg;
  }
  if (trailing_slash || result.empty()) result += '/';
  return result;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view raw) {
  const std::string plain = preprocess(raw, false);
  const std::string_view scheme_text = scheme_prefix(plain);
  if (scheme_text.empty()) return std::nullopt;
  Url url;
  url.scheme_ = ascii_lower(scheme_text);
  const SpecialScheme* sp = find_special(url.scheme_);
  const std::string text = preprocess(raw, sp != nullptr);
  std::string_view rest = std::string_view(text).substr(url.scheme_.size() + 1);

  // Fragment and query come off first; neither is decoded.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.query_ = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  const bool has_authority = rest.starts_with("//") || (sp != nullptr && sp->name != "file");
  if (has_authority) {
    while (!rest.empty() && rest.front() == '/' && sp != nullptr) rest.remove_prefix(1);
    if (sp == nullptr) rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
      auto colon = userinfo.find(':');
      url.username_ = std::string(userinfo.substr(0, colon));
      if (colon != std::string_view::npos) url.password_ = std::string(userinfo.substr(colon + 1));
    }
    std::string_view host = authority;
    std::string_view port;
    if (host.starts_with("[")) {
      auto close = host.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      port = host.substr(close + 1);
      host = host.substr(0, close + 1);
      if (!port.empty()) {
        if (port.front() != ':') return std::nullopt;
        port.remove_prefix(1);
      }
    } else if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    // Characters that can never be part of a host.
    for (char c : host) {
      const auto u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == '^' || c == '|' || c == '%' ||
          c == '\\' || (c == ':' && !host.starts_with("["))) {
        return std::nullopt;
      }
    }
    if (sp != nullptr && sp->name != "file" && host.empty()) return std::nullopt;
    url.host_ = sp != nullptr ? ascii_lower(host) : std::string(host);
    if (!port.empty()) {
      unsigned long value = 0;
      for (char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return std::nullopt;
      }
      if (sp == nullptr || sp->default_port != static_cast<int>(value)) {
        url.port_ = static_cast<std::uint16_t>(value);
      }
    }
  }

  url.path_ = std::string(rest);
  if (sp != nullptr) {
    if (url.path_.empty() || url.path_.front() != '/') url.path_.insert(0, "/");
    url.path_ = remove_dot_segments(url.path_);
  }
  for (char c : url.path_) {
    if (c == ' ') return std::nullopt;  // the engine hands us serialized URLs; this is not one
  }

  std::string href = url.scheme_ + ":";
  if (url.host_) {
    href += "//";
    if (!url.username_.empty() || !url.password_.empty()) {
      href += url.username_;
      if (!url.password_.empty()) href += ":" + url.password_;
      href += "@";
    }
    href += *url.host_;
    if (url.port_) href += ":" + std::to_string(*url.port_);
  }
  href += url.path_;
  if (url.query_) href += "?" + *url.query_;
  if (url.fragment_) href += "#" + *url.fragment_;
  url.href_ = std::move(href);
  return url;
}

std::optional<std::string> Url::last_path_segment() const {
  if (path_.empty() || path_.front() != '/') return std::nullopt;
  return path_.substr(path_.rfind('/') + 1);
}

std::string Url::origin() const {
  if (!host_) return "null";
  std::string out = scheme_ + "://" + *host_;
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

}  // namespace pane

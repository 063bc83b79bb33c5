// A parsed, immutable URL, as the WHATWG URL Standard's basic URL parser makes it (the parser the
// web engine implements): the same scheme, credentials, host, port, path, query and fragment, and
// the same serialization. Only absolute URLs are parsed; the client never resolves relative ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pane {

namespace detail {
class UrlParser;
}

class Url {
 public:
  /// Parses an absolute URL; nothing when the standard's parser fails on it (no scheme, a host
  /// the standard refuses, a bad port, ...).
  static std::optional<Url> parse(std::string_view text);

  /// The serialized URL ("href").
  const std::string& str() const { return href_; }
  /// The scheme in lower case, without ":".
  const std::string& scheme() const { return scheme_; }
  /// Whether the scheme is one of the standard's special schemes (http, https, ws, wss, ftp, file).
  bool is_special() const;
  /// The serialized host ("hostname"): a lower-case ASCII domain, an IPv4 address, an IPv6
  /// address in brackets or a non-special scheme's opaque host. Empty for "file:///x" and
  /// "sc:///x"; nothing for URLs without an authority ("about:blank", "sc:/x").
  const std::optional<std::string>& host() const { return host_; }
  /// The explicit port; nothing when the URL has none or names the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  /// The path as serialized ("pathname"), percent-encoded, without query and fragment.
  const std::string& path() const { return path_; }
  /// Whether the path is opaque, one string rather than segments ("data:text/plain,x",
  /// "mailto:a@b", "about:blank").
  bool has_opaque_path() const { return opaque_path_; }
  /// The query without "?"; nothing when the URL has no "?".
  const std::optional<std::string>& query() const { return query_; }
  /// The fragment without "#"; nothing when the URL has no "#".
  const std::optional<std::string>& fragment() const { return fragment_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  /// The last segment of the path, still percent-encoded; nothing for an opaque path.
  std::optional<std::string> last_path_segment() const;

  /// The standard's origin, serialized: scheme, "://", host and a non-default port for http,
  /// https, ws, wss and ftp (and for a blob: URL of an http or https URL); "null" (an opaque
  /// origin) for every other URL, non-special schemes and file: included.
  std::string origin() const;

  /// Scheme, "://", host and port for any URL with a non-empty host, special or not; nothing
  /// otherwise. This is how the web engine serializes the origin of a document loaded from a
  /// scheme the application registered ("pane://localhost"), where `origin()` says "null".
  std::optional<std::string> host_origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  /// "about:blank".
  Url() = default;

 private:
  friend class detail::UrlParser;

  std::string href_ = "about:blank";
  std::string scheme_ = "about";
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::string path_ = "blank";
  bool opaque_path_ = true;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace pane

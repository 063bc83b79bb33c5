// A parsed, immutable URL. Parsing follows the WHATWG URL standard as far as the client relies
// on it: scheme and the host of special schemes are lower-cased, the path stays percent-encoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pane {

class Url {
 public:
  /// Parses an absolute URL; nothing when the text is not one.
  static std::optional<Url> parse(std::string_view text);

  /// The serialized URL ("href").
  const std::string& str() const { return href_; }
  const std::string& scheme() const { return scheme_; }
  /// The host as the parser gives it; nothing for URLs without an authority ("about:blank").
  const std::optional<std::string>& host() const { return host_; }
  /// The explicit port; nothing when the URL has none or names the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  /// The path, still percent-encoded, without query and fragment.
  const std::string& path() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }

  /// The last segment of the path, still percent-encoded; only when the path begins with "/".
  std::optional<std::string> last_path_segment() const;

  /// Scheme, "://", host and a non-default port; "null" for URLs without a host.
  std::string origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  /// "about:blank".
  Url() = default;

 private:
  std::string href_ = "about:blank";
  std::string scheme_ = "about";
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  std::string path_ = "blank";
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace pane

#include "pane/url.h"

#include "url_parser.h"

namespace pane {
namespace {

// Needs a host; both callers check host_ first.
std::string tuple_origin(const Url& url) {
  std::string out;
  // The 9 extra bytes are 3 for "://", 1 for ':' and up to 5 port digits.
  out.reserve(url.scheme().size() + url.host()->size() + 9);
  out += url.scheme();
  out += "://";
  out += *url.host();
  if (url.port()) {
    out += ':';
    out += std::to_string(*url.port());
  }
  return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  return detail::UrlParser::parse(text, nullptr);
}

bool Url::is_special() const {
  return scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
         scheme_ == "ftp" || scheme_ == "file";
}

std::optional<std::string> Url::last_path_segment() const {
  if (opaque_path_ || path_.empty()) return std::nullopt;
  // The path starts with '/', so rfind never misses here: "/a/b.txt" gives "b.txt" and "/a/" gives
  // "".
  return path_.substr(path_.rfind('/') + 1);
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob: URL carries the origin of the http(s) URL it was made under.
    const auto inner = parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  // File URLs and non-special schemes have opaque origins.
  if (!is_special() || scheme_ == "file" || !host_) return "null";
  return tuple_origin(*this);
}

std::optional<std::string> Url::host_origin() const {
  // Unlike origin, this ignores the scheme, so a non-special URL with a host still gets a tuple.
  if (!host_ || host_->empty()) return std::nullopt;
  return tuple_origin(*this);
}

}  // namespace pane

// The URL parser on arbitrary input. Beyond not crashing: a parsed URL's serialization parses
// again to the same URL (the standard's serialization round-trips), and the parts it reports
// are the pieces of that serialization.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pane/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = pane::Url::parse(input);
  if (!url) return 0;
  const auto again = pane::Url::parse(url->str());
  if (!again || again->str() != url->str() || again->host() != url->host() ||
      again->path() != url->path() || again->origin() != url->origin()) {
    std::abort();
  }
  const std::string& href = url->str();
  if (href.compare(0, url->scheme().size() + 1, url->scheme() + ":") != 0) std::abort();
  if (url->host() && href.find(*url->host()) == std::string::npos) std::abort();
  if (href.find(url->path()) == std::string::npos) std::abort();
  if (url->fragment() && !href.ends_with("#" + *url->fragment())) std::abort();
  return 0;
}

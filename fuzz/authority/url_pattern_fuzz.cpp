// URL pattern parsing and matching on arbitrary input; the match is checked component by component
// against a reference matcher working from the pattern strings the parser reports.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/url_pattern_syntax.h"
#include "fuzz_oracle.h"
#include "pane/authority.h"

namespace {

bool reference_component(const std::string& pattern_string, std::string_view text) {
  // The reported pattern strings must read back.
  auto pieces = pane::detail::parse_component_pieces(pattern_string);
  if (!pieces) std::abort();
  return fuzz::reference_match(*pieces, text, true);
}

std::string_view or_empty(const std::optional<std::string>& part) {
  return part ? std::string_view(*part) : std::string_view();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Pattern, then a newline, then the URL to match.
  const std::size_t split = input.find('\n');
  const std::string_view pattern_text = input.substr(0, split);
  auto pattern = pane::UrlPattern::parse(pattern_text);
  if (!pattern) return 0;
  if (split == std::string_view::npos) return 0;
  auto url = pane::Url::parse(input.substr(split + 1));
  if (!url) return 0;

  const bool matched = pattern->matches(*url);
  const auto& c = pattern->components();
  const std::string port = url->port() ? std::to_string(*url->port()) : std::string();
  const bool expected = reference_component(c.protocol, url->scheme()) &&
                        reference_component(c.username, url->username()) &&
                        reference_component(c.password, url->password()) &&
                        reference_component(c.hostname, or_empty(url->host())) &&
                        reference_component(c.port, port) &&
                        reference_component(c.pathname, url->path()) &&
                        reference_component(c.search, or_empty(url->query())) &&
                        reference_component(c.hash, or_empty(url->fragment()));
  if (matched != expected) std::abort();
  return 0;
}

// The URL standard's host parser: IPv6 literals, opaque hosts of non-special URLs, domains (to
// ASCII through UTS #46) and the IPv4 forms a special URL's domain may take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pane::detail {

/// The serialized host of `input` (the text between the authority's "@" and its port, as
/// written); nothing when the standard refuses it. `special` selects the domain reading (special
/// schemes) over the opaque one.
std::optional<std::string> parse_host(std::string_view input, bool special);

}  // namespace pane::detail

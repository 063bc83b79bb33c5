// The page protocol: the application's embedded assets served under "pane://localhost".
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pane/assets.h"

namespace pane::gtk {

/// The scheme of the application's own pages; the only host served is kPageHost.
inline constexpr const char* kPageScheme = "pane";
inline constexpr std::string_view kPageHost = "localhost";

/// What one request of the page protocol is answered with.
struct PageResponse {
  int status = 404;
  std::string mime_type;
  std::vector<std::uint8_t> body;
};

/// The content type for an asset key, by its extension (case-insensitive);
/// "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view key);

/// Resolves one request: 200 with the asset and its type, or 404 with a short text when the host
/// is not kPageHost, there are no assets, or nothing matches the path.
PageResponse answer_page_request(const AssetProvider* assets, std::string_view host,
                                 std::string_view path);

/// Registers the scheme on `context` serving `assets` (which must outlive the context), and
/// marks it local so that remote pages can neither navigate to it nor embed it.
void register_page_protocol(WebKitWebContext* context, const AssetProvider* assets);

}  // namespace pane::gtk

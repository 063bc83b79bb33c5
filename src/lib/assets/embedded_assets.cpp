/*
 * Serves the embedded pages from a map of URL paths to compressed streams, plus content-security
 * hashes. build_embedded_asset_table fills it with a single page taken from static data. Lookups
 * decode on demand, and listing hands out the stored bytes unchanged.
 */
#include "lib/assets/embedded_assets.h"

#include <string_view>
#include <utility>

#include "lib/assets/brotli_decode.h"

namespace morvo {

namespace embedded {
// desktop-shell/index.html, compressed at build time (src/lib/assets/CMakeLists.txt).
extern const std::string_view index_html_br;
}  // namespace embedded

EmbeddedAssetTable::EmbeddedAssetTable(
    std::map<std::string_view, StoredBytes> assets,
    std::vector<pane::ContentSecurityHash> global_csp_hashes,
    std::map<std::string_view, std::vector<pane::ContentSecurityHash>> html_csp_hashes)
    : assets_(std::move(assets)),
      global_csp_hashes_(std::move(global_csp_hashes)),
      html_csp_hashes_(std::move(html_csp_hashes)) {}

void EmbeddedAssetTable::asset_setup_hook(const pane::AppHandle&) {}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::find_asset(
    std::string_view key) const {
  auto it = assets_.find(key);
  if (it == assets_.end()) return std::nullopt;
  // Decodes anew on every call, with no cache. A damaged stream yields nothing, just as a missing
  // key does.
  return brotli_decode(it->second);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>>
EmbeddedAssetTable::list_assets() const {
  return {assets_.begin(), assets_.end()};
}

std::vector<pane::ContentSecurityHash> EmbeddedAssetTable::csp_hashes_for_page(
    std::string_view key) const {
  // Starts from a copy of the global hashes, then appends the page's own hashes when the key has
  // any.
  std::vector<pane::ContentSecurityHash> hashes = global_csp_hashes_;
  if (auto it = html_csp_hashes_.find(key); it != html_csp_hashes_.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

EmbeddedAssetTable build_embedded_asset_table() {
  const std::string_view stream = embedded::index_html_br;
  // Reinterprets the characters as bytes. The span views the static stream, so it stays valid for
  // the table's lifetime.
  const EmbeddedAssetTable::StoredBytes stored(reinterpret_cast<const std::uint8_t*>(stream.data()),
                                               stream.size());
  // A single key and no hashes, so every hash query returns an empty list.
  return EmbeddedAssetTable({{"/index.html", stored}}, {}, {});
}

}  // namespace morvo

// The application's one embedded page, stored Brotli-compressed in the program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pane/assets.h"

namespace morvo {

/// Read-only map from URL path ("/" first, compared byte for byte) to an RFC 7932 stream. Holds
/// views of static data only; immutable, so it may be used from any thread.
class EmbeddedAssetTable final : public pane::AssetProvider {
 public:
  using StoredBytes = std::span<const std::uint8_t>;

  /// The keys and hash lists must outlive the table (the built table uses static data).
  EmbeddedAssetTable(
      std::map<std::string_view, StoredBytes> assets,
      std::vector<pane::ContentSecurityHash> global_csp_hashes,
      std::map<std::string_view, std::vector<pane::ContentSecurityHash>> html_csp_hashes);

  /// Does nothing.
  void asset_setup_hook(const pane::AppHandle& app) override;
  /// Exact key; decodes the stored stream anew on every call; nothing when absent or damaged.
  std::optional<std::vector<std::uint8_t>> find_asset(std::string_view key) const override;
  /// The stored (compressed) bytes, in table order.
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const override;
  /// The global hashes, then the page's own; always empty here.
  std::vector<pane::ContentSecurityHash> csp_hashes_for_page(std::string_view key) const override;

 private:
  std::map<std::string_view, StoredBytes> assets_;
  std::vector<pane::ContentSecurityHash> global_csp_hashes_;
  std::map<std::string_view, std::vector<pane::ContentSecurityHash>> html_csp_hashes_;
};

/// The table of the frontend folder: "/index.html" and nothing else.
EmbeddedAssetTable build_embedded_asset_table();

}  // namespace morvo

// The application's embedded assets, as the framework's page protocol reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pane {

class AppHandle;

struct ContentSecurityHash {
  enum class Kind { script, style };
  Kind kind = Kind::script;
  std::string text;
};

/// Read-only asset storage; may be called from any thread.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;

  /// Called once on the main thread when the event loop starts, before the setup hook.
  virtual void asset_setup_hook(const AppHandle& app) = 0;
  /// The decoded bytes of the asset under exactly this key; nothing when absent or undecodable.
  virtual std::optional<std::vector<std::uint8_t>> find_asset(std::string_view key) const = 0;
  /// (key, stored bytes) for every asset, in table order.
  virtual std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const = 0;
  virtual std::vector<ContentSecurityHash> csp_hashes_for_page(std::string_view key) const = 0;
};

/// The page protocol's request-path rule: drop one trailing "/", percent-decode (a "%" that
/// starts no valid escape stays literal), empty becomes "index.html", add a leading "/" when
/// missing, then try the key, key + ".html", key + "/index.html" and "/index.html". The decoded
/// path is only a key into `assets`, never a file name, so "../" cannot leave the table.
/// Returns the key that was found and its bytes; nothing when even "/index.html" is absent.
std::optional<std::pair<std::string, std::vector<std::uint8_t>>> resolve_asset_request(
    const AssetProvider& assets, std::string_view request_path);

}  // namespace pane

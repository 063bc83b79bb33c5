// An asset provider with no assets, for tests that replace only what they look at.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pane/assets.h"

namespace pane::testing {

class EmptyAssets : public AssetProvider {
 public:
  void asset_setup_hook(const AppHandle&) override {}
  std::optional<std::vector<std::uint8_t>> find_asset(std::string_view) const override {
    return std::nullopt;
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const override {
    return {};
  }
  std::vector<ContentSecurityHash> csp_hashes_for_page(std::string_view) const override {
    return {};
  }
};

}  // namespace pane::testing

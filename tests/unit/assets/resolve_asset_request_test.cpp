/*
 * Tests pane::resolve_asset_request, which turns a page request path into an asset key and its
 * bytes from an AssetProvider. The cases run through KeyEchoAssets, whose bytes spell out their
 * own key, and expect_served checks both halves of each result. The cases fix which stored key a
 * path reaches: the exact key first, then forms with ".html" or "/index.html" added, then
 * "/index.html" itself. They also cover percent decoding, the single trailing-slash trim, and dot
 * segments and escaped separators, which only ever land on a stored key or the index page. A table
 * without "/index.html" serves nothing for unknown paths, and the build's embedded table serves
 * its index for every path tried.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/assets/embedded_assets.h"
#include "pane/assets.h"

namespace morvo {
namespace {

// A table whose assets decode to their own key, so a test sees which one was served.
class KeyEchoAssets final : public pane::AssetProvider {
 public:
  // Keys are owned here so the bytes find_asset returns can be built from them on each call.
  explicit KeyEchoAssets(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  // No app is involved in these tests, so setup has nothing to do.
  void asset_setup_hook(const pane::AppHandle&) override {}
  // Linear search by exact, case-sensitive comparison. A hit returns the key's own characters as
  // the bytes, and a miss returns nullopt, which is how a candidate key is rejected.
  std::optional<std::vector<std::uint8_t>> find_asset(std::string_view key) const override {
    for (const auto& k : keys_) {
      if (k == key) return std::vector<std::uint8_t>(k.begin(), k.end());
    }
    return std::nullopt;
  }
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> list_assets()
      const override {
    return {};
  }
  std::vector<pane::ContentSecurityHash> csp_hashes_for_page(std::string_view) const override {
    return {};
  }

 private:
  std::vector<std::string> keys_;
};

struct RequestCase {
  std::string_view request;
  std::string_view served;  // empty: nothing
};

// Runs every case against one provider. ASSERT_TRUE inside this helper returns from the helper
// only, so a request that unexpectedly resolves to nothing stops the remaining cases of that list.
void expect_served(const pane::AssetProvider& assets, const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    const auto found = pane::resolve_asset_request(assets, c.request);
    // An empty expectation means no asset at all, and the key and byte checks below are skipped.
    if (c.served.empty()) {
      EXPECT_FALSE(found.has_value()) << c.request;
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.request;
    EXPECT_EQ(found->first, c.served) << c.request;
    // With KeyEchoAssets the bytes equal the key, so this proves the bytes came from the same key
    // the result names.
    EXPECT_EQ(std::string(found->second.begin(), found->second.end()), c.served) << c.request;
  }
}

// Traces: "/docs/" loses its slash, "/docs" is no key, and "/docs.html" is. "/DOCS" matches
// nothing because comparison is case-sensitive, so it falls to the index. "/docs//" leaves
// "/docs/" after the trim, which no key or suffix form matches.
TEST(ResolveAssetRequest, FallsBackInTheFrameworksOrder) {
  // Both "/about" and "/about.html" are stored so that one case can show which of them wins.
  const KeyEchoAssets assets({"/index.html", "/about", "/about.html", "/docs.html",
                              "/guide/index.html", "/100%.html", "/a b.html", "/secret.html"});
  expect_served(assets, {
                            {"", "/index.html"},
                            {"/", "/index.html"},
                            {"index.html", "/index.html"},
                            {"/index.html", "/index.html"},
                            {"/index.html/", "/index.html"},
                            {"/about", "/about"},  // the key itself wins over key + ".html"
                            {"/docs", "/docs.html"},
                            {"/docs/", "/docs.html"},
                            {"/guide", "/guide/index.html"},
                            {"/guide/", "/guide/index.html"},
                            {"/a%20b", "/a b.html"},
                            {"/%69ndex.html", "/index.html"},
                            {"/100%25", "/100%.html"},
                            // A "%" that starts no escape is kept as it is.
                            {"/100%", "/100%.html"},
                            {"/%zz", "/index.html"},
                            {"/missing", "/index.html"},
                            {"/DOCS", "/index.html"},
                            // Only one trailing "/" is dropped.
                            {"/docs//", "/index.html"},
                        });
}

// Escapes are decoded, but "." and ".." segments are looked up as written. So "/sub/../secret"
// names no stored key and ends at the index page, while "/sub%2fpage" decodes to "/sub/page" and
// finds "/sub/page.html".
TEST(ResolveAssetRequest, TraversalAttemptsStayInsideTheTable) {
  const KeyEchoAssets assets({"/index.html", "/secret.html", "/sub/page.html"});
  expect_served(assets, {
                            {"/../../../../etc/passwd", "/index.html"},
                            {"/%2e%2e%2f%2e%2e%2fetc%2fpasswd", "/index.html"},
                            {"/%2E%2E%2Fetc%2Fpasswd", "/index.html"},
                            {"/..%2f..%2fetc%2fpasswd", "/index.html"},
                            {"/..%5c..%5cwindows%5cwin.ini", "/index.html"},
                            {"/%00", "/index.html"},
                            // Dot segments are not collapsed: they never reach a sibling asset.
                            {"/sub/../secret", "/index.html"},
                            {"/sub/%2e%2e/secret.html", "/index.html"},
                            {"/sub/./page", "/index.html"},
                            // Exact keys still work when spelled with escapes.
                            {"/sub%2fpage", "/sub/page.html"},
                            {"/secret", "/secret.html"},
                        });
}

// The final fallback needs "/index.html" in the table. Without it, "/" and unknown paths get
// nothing, while "/other" still reaches "/other.html" through the ".html" form.
TEST(ResolveAssetRequest, NothingWhenTheTableHasNoIndexPage) {
  const KeyEchoAssets assets({"/other.html"});
  expect_served(assets, {{"/", ""}, {"/missing", ""}, {"/other", "/other.html"}});
}

// Uses the build's embedded table. Each path, including an escaped one, must come back as
// "/index.html" with exactly the bytes a direct lookup of that key returns.
TEST(ResolveAssetRequest, EveryPathOfTheLocalAddressGetsTheEmbeddedPage) {
  const auto table = build_embedded_asset_table();
  for (std::string_view request : {"/", "", "/index.html", "/anything", "/a/b/c/", "/%2e%2e%2f"}) {
    const auto found = pane::resolve_asset_request(table, request);
    ASSERT_TRUE(found.has_value()) << request;
    EXPECT_EQ(found->first, "/index.html");
    EXPECT_EQ(found->second, *table.find_asset("/index.html"));
  }
}

}  // namespace
}  // namespace morvo

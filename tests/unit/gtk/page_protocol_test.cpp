/*
 * Tests the request handler behind the page scheme. mime_type_for maps a key's final extension to
 * a type, ignoring case. answer_page_request looks up the decoded path in an asset provider,
 * serves the index page for unknown paths, and answers 404 for a foreign host or when no page
 * exists. TableAssets supplies an in-memory map, so each response can be compared byte for byte.
 */
#include "gtk/page_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "empty_assets.h"

namespace pane::gtk {
namespace {

class TableAssets : public testing::EmptyAssets {
 public:
  // std::less<> makes the map transparent, so find accepts the string_view key without building a
  // std::string.
  explicit TableAssets(std::map<std::string, std::string, std::less<>> files)
      : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> find_asset(std::string_view key) const override {
    auto it = files_.find(key);
    if (it == files_.end()) return std::nullopt;
    // Copies the stored text into a fresh byte vector on each lookup, so a response owns its body
    // apart from the map.
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct MimeCase {
  const char* key;
  const char* type;
};

class MimeTypeTest : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypeTest, ByExtension) {
  EXPECT_EQ(mime_type_for(GetParam().key), GetParam().type) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MimeTypeTest,
    ::testing::Values(MimeCase{"/index.html", "text/html"}, MimeCase{"/INDEX.HTML", "text/html"},
                      MimeCase{"/app.js", "text/javascript"}, MimeCase{"/m.mjs", "text/javascript"},
                      MimeCase{"/s.css", "text/css"}, MimeCase{"/d.json", "application/json"},
                      MimeCase{"/i.svg", "image/svg+xml"}, MimeCase{"/i.png", "image/png"},
                      MimeCase{"/f.woff2", "font/woff2"}, MimeCase{"/w.wasm", "application/wasm"},
                      // No extension, an unknown one, or a dot only in a folder name.
                      MimeCase{"/LICENSE", "application/octet-stream"},
                      MimeCase{"/a.unknown", "application/octet-stream"},
                      MimeCase{"/v1.2/readme", "application/octet-stream"}));

struct RequestCase {
  const char* host;
  const char* path;
  int status;
  const char* mime;
  const char* body;
};

class PageRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(PageRequestTest, Answers) {
  const auto& c = GetParam();
  // "/a b.css" is stored with a raw space, so the request "/a%20b.css" matches only because the
  // handler percent-decodes the path first. "/docs/" finding "/docs/index.html" shows that a
  // trailing slash maps to that folder's index.
  TableAssets assets({{"/index.html", "<p>index</p>"},
                      {"/app.js", "run()"},
                      {"/docs/index.html", "<p>docs</p>"},
                      {"/a b.css", "b{}"}});
  PageResponse r = answer_page_request(&assets, c.host, c.path);
  EXPECT_EQ(r.status, c.status) << c.host << c.path;
  EXPECT_EQ(r.mime_type, c.mime) << c.host << c.path;
  // Status, type and body are checked separately, and host and path are streamed after each, so a
  // failure names the request that caused it.
  EXPECT_EQ(text_of(r.body), c.body) << c.host << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PageRequestTest,
    ::testing::Values(RequestCase{"localhost", "/", 200, "text/html", "<p>index</p>"},
                      RequestCase{"localhost", "/app.js", 200, "text/javascript", "run()"},
                      RequestCase{"localhost", "/docs/", 200, "text/html", "<p>docs</p>"},
                      RequestCase{"localhost", "/a%20b.css", 200, "text/css", "b{}"},
                      // Unknown paths fall back to the index page, as the asset rule says.
                      RequestCase{"localhost", "/missing", 200, "text/html", "<p>index</p>"},
                      // Only the framework's own origin is served.
                      RequestCase{"example.com", "/", 404, "text/plain", "not found"},
                      RequestCase{"", "/", 404, "text/plain", "not found"}));

TEST(PageRequest, NotFoundWithoutAnyPage) {
  TableAssets empty({});
  // "/x" misses, and the index fallback is missing too, so the answer is 404.
  EXPECT_EQ(answer_page_request(&empty, "localhost", "/x").status, 404);
  // A null provider is accepted and answers 404 rather than being dereferenced.
  EXPECT_EQ(answer_page_request(nullptr, "localhost", "/").status, 404);
}

}  // namespace
}  // namespace pane::gtk

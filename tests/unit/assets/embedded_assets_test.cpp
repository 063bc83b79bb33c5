/*
 * Tests EmbeddedAssetTable both as the program builds it and built directly from stored streams.
 * The built table must hold one entry, "/index.html", as a compressed stream that decodes to kPage
 * and matches the source folder's file. Direct tables check key matching, listing order, hash
 * order and that damaged or corrupted streams never yield more than reference_decode, Brotli's
 * one-shot call, gives.
 */
#include "lib/assets/embedded_assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace morvo {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kPage =
    "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"UTF-8\">"
    "<title>MorvoPDF</title></head><body></body></html>\n";

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The reference one-shot decoder, independent of the table's streaming decode.
std::optional<Bytes> reference_decode(std::span<const std::uint8_t> stream) {
  // The buffer holds 1 << 16 = 65536 bytes; `size` goes in as that room and comes back as the
  // decoded length, used to cut the buffer.
  Bytes out(1 << 16);
  size_t size = out.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, out.data()) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

Bytes stored_index_stream() {
  const auto listed = build_embedded_asset_table().list_assets();
  // The stream exactly as the built table stores it, copied so tests can alter it.
  return Bytes(listed.at(0).second.begin(), listed.at(0).second.end());
}

EmbeddedAssetTable table_with_index(const Bytes& stream) {
  // A table with only "/index.html" and no hashes, so each test can feed it any stream.
  return EmbeddedAssetTable({{"/index.html", EmbeddedAssetTable::StoredBytes(stream)}}, {}, {});
}

TEST(EmbeddedAssetTable, IndexPageDecodesToTheExactPage) {
  const auto table = build_embedded_asset_table();
  const auto page = table.find_asset("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(std::string(page->begin(), page->end()), kPage);
  // Each call decodes into a buffer of its own.
  auto again = table.find_asset("/index.html");
  ASSERT_TRUE(again.has_value());
  // Different data pointers with equal content show that each call fills a fresh buffer.
  EXPECT_NE(page->data(), again->data());
  EXPECT_EQ(*page, *again);
}

TEST(EmbeddedAssetTable, FrontendFolderHoldsThePage) {
  // Read in binary mode so line endings are compared byte for byte with kPage.
  std::ifstream in(MORVO_SOURCE_DIR "/desktop-shell/index.html", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, kPage);
}

TEST(EmbeddedAssetTable, KeysAreComparedExactly) {
  const auto table = build_embedded_asset_table();
  // Case changes, missing or extra slashes, a near name, a trailing space, the root and the empty
  // key must all miss.
  for (std::string_view key : {"/INDEX.HTML", "/Index.html", "index.html", "/index.html/",
                               "//index.html", "/index.htm", "/index.html ", "/", ""}) {
    EXPECT_FALSE(table.find_asset(key).has_value()) << '"' << key << '"';
  }
}

TEST(EmbeddedAssetTable, ListsTheStoredCompressedStream) {
  const auto listed = build_embedded_asset_table().list_assets();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, "/index.html");
  const Bytes stored(listed[0].second.begin(), listed[0].second.end());
  // The stored bytes differ from the page, so the table keeps the compressed form and find_asset
  // decodes it.
  EXPECT_NE(stored, bytes_of(kPage));
  EXPECT_EQ(reference_decode(stored), bytes_of(kPage));
}

TEST(EmbeddedAssetTable, ListsEntriesInAFixedOrder) {
  const Bytes stream = stored_index_stream();
  const EmbeddedAssetTable::StoredBytes stored(stream);
  // Keys are given out of order; listing must sort them and hand back the same stored bytes for
  // each.
  const EmbeddedAssetTable table({{"/b.html", stored}, {"/a.html", stored}, {"/c", stored}}, {},
                                 {});
  std::vector<std::string_view> keys;
  for (const auto& [key, bytes] : table.list_assets()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string_view>{"/a.html", "/b.html", "/c"}));
  for (const auto& [key, bytes] : table.list_assets()) {
    EXPECT_EQ(bytes.data(), stored.data()) << key;  // the stored bytes themselves, not a copy
  }
}

TEST(EmbeddedAssetTable, ProgramHasNoContentSecurityHashes) {
  const auto table = build_embedded_asset_table();
  EXPECT_TRUE(table.csp_hashes_for_page("/index.html").empty());
  EXPECT_TRUE(table.csp_hashes_for_page("/other.html").empty());
}

TEST(EmbeddedAssetTable, HashesAreGlobalOnesThenThePagesOwn) {
  using Hash = pane::ContentSecurityHash;
  // One global script hash and two page hashes for "/a.html" in mixed kinds, so the expected order
  // follows the global-then-page rule, not the kind.
  const EmbeddedAssetTable table(
      {}, {{Hash::Kind::script, "'sha256-g'"}},
      {{"/a.html", {{Hash::Kind::style, "'sha256-a1'"}, {Hash::Kind::script, "'sha256-a2'"}}}});
  auto texts = [&](std::string_view key) {
    std::vector<std::string> out;
    for (const auto& hash : table.csp_hashes_for_page(key)) out.push_back(hash.text);
    return out;
  };
  EXPECT_EQ(texts("/a.html"),
            (std::vector<std::string>{"'sha256-g'", "'sha256-a1'", "'sha256-a2'"}));
  EXPECT_EQ(texts("/b.html"), (std::vector<std::string>{"'sha256-g'"}));
}

TEST(EmbeddedAssetTable, DamagedStreamsGiveNothing) {
  const Bytes good = stored_index_stream();
  std::vector<std::pair<std::string, Bytes>> damaged = {
      {"empty", {}},
      {"not brotli at all", bytes_of(kPage)},
      {"trailing byte after the stream",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }()},
      {"stream given twice",
       [&] {
         Bytes b = good;
         b.insert(b.end(), good.begin(), good.end());
         return b;
       }()},
  };
  // Every strict prefix is a truncated stream; one that already produced output must not leak it.
  for (size_t length = 0; length < good.size(); ++length) {
    // Example: a stream of n bytes adds n prefixes of 0 to n-1 bytes; the 0-byte one repeats the
    // empty case.
    damaged.emplace_back("first " + std::to_string(length) + " bytes",
                         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)));
  }
  for (const auto& [name, stream] : damaged) {
    EXPECT_FALSE(table_with_index(stream).find_asset("/index.html").has_value()) << name;
  }
}

TEST(EmbeddedAssetTable, CorruptedBytesGiveNothingOrWhatAFullDecodeGives) {
  // Brotli has no checksum, so some flipped bits still decode; then the result must be the whole
  // decode of the damaged stream, and a stream the reference decoder rejects must give nothing.
  const Bytes good = stored_index_stream();
  int rejected = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    for (std::uint8_t mask : {0x01, 0x10, 0x80, 0xff}) {
      Bytes stream = good;
      // Four masks per byte: the lowest bit, a middle bit, the top bit and all eight bits.
      stream[i] ^= mask;
      const auto found = table_with_index(stream).find_asset("/index.html");
      const auto reference = reference_decode(stream);
      if (!reference) {
        ++rejected;
        EXPECT_FALSE(found.has_value()) << "byte " << i << " mask " << int(mask);
      } else if (found) {
        EXPECT_EQ(*found, *reference) << "byte " << i << " mask " << int(mask);
      }
    }
  }
  // At least one flip must be rejected, or the loop would check nothing about rejection.
  EXPECT_GT(rejected, 0);
}

}  // namespace
}  // namespace morvo

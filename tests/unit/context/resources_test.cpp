/*
 * Checks the resource file that windres compiles for the build. It must hold six icon images, one
 * icon group, one version block and one manifest, all with numeric ids. The group directory must
 * point at the icons in a fixed size order, each an 8-bit RGBA PNG of the listed size, and the
 * first image must equal the default window icon. The version block must carry the expected fixed
 * fields, strings and translation, and the manifest must name only the common controls dependency.
 * The fixture parses the file in SetUp before each test, and find looks up an entry by numeric
 * type and name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "context/default_window_icon.h"
#include "pixbuf_png.h"
#include "res_file.h"

namespace morvo {
namespace {

using testing::read_u16;
using testing::read_u32;
using testing::ResEntry;

// Numeric resource types and the language that entries are expected to carry.
constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;
constexpr std::uint16_t kEnglishUs = 0x0409;

class ResourcesTest : public ::testing::Test {
 protected:
  // With MORVO_RESOURCES_RES undefined, every test in the fixture is skipped rather than failed.
  // Otherwise a parse error stops the test in SetUp before its body runs.
  void SetUp() override {
#ifndef MORVO_RESOURCES_RES
    GTEST_SKIP() << "windres was not found; the resources are not compiled";
#else
    auto parsed = testing::parse_res_file(testing::read_file_bytes(MORVO_RESOURCES_RES));
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    entries_ = std::move(parsed).value();
#endif
  }

  // Linear scan returning the first match. Entries with text ids never match, because an empty
  // optional never equals a number.
  const ResEntry* find(std::uint16_t type, std::uint16_t name) const {
    for (const auto& e : entries_) {
      if (e.type.number == type && e.name.number == name) return &e;
    }
    return nullptr;
  }

  std::vector<ResEntry> entries_;
};

TEST_F(ResourcesTest, HoldsSixIconsOneGroupOneVersionBlockOneManifestAndNothingElse) {
  std::map<std::uint16_t, int> per_type;
  for (const auto& e : entries_) {
    ASSERT_TRUE(e.type.number.has_value()) << "named type " << e.type.text;
    ASSERT_TRUE(e.name.number.has_value()) << "named resource " << e.name.text;
    // Counting per type means that any extra type, or an extra entry of a listed type, makes the
    // map comparison below fail.
    ++per_type[*e.type.number];
  }
  EXPECT_EQ(per_type, (std::map<std::uint16_t, int>{
                          {kRtIcon, 6}, {kRtGroupIcon, 1}, {kRtVersion, 1}, {kRtManifest, 1}}));
}

TEST_F(ResourcesTest, IconGroupListsSixPngImagesInOrder) {
  const ResEntry* group = find(kRtGroupIcon, 32512);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->language, kEnglishUs);
  const auto& d = group->data;
  // 6-byte group header plus 14 bytes per entry: 6 + 84 = 90.
  ASSERT_EQ(d.size(), 6u + 6u * 14u);
  EXPECT_EQ(read_u16(d, 0), 0);  // reserved
  EXPECT_EQ(read_u16(d, 2), 1);  // icon, not cursor
  ASSERT_EQ(read_u16(d, 4), 6);

  const int sides[] = {32, 16, 24, 48, 64, 256};
  for (std::uint16_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(sides[i]);
    const std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
    // A byte cannot hold 256, so the largest image is written as 0, as in the .ico check.
    EXPECT_EQ(d[at], sides[i] == 256 ? 0 : sides[i]);      // width
    EXPECT_EQ(d[at + 1], sides[i] == 256 ? 0 : sides[i]);  // height
    EXPECT_EQ(read_u16(d, at + 4), 1);                     // planes
    EXPECT_EQ(read_u16(d, at + 6), 32);                    // bits per pixel
    // Icon ids must run 1 to 6 in the listed size order; the 32-bit value at offset 8 must equal
    // the referenced image's byte count.
    const std::uint16_t id = read_u16(d, at + 12);
    EXPECT_EQ(id, i + 1);

    const ResEntry* image = find(kRtIcon, id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->language, kEnglishUs);
    EXPECT_EQ(read_u32(d, at + 8), image->data.size());
    ASSERT_TRUE(testing::has_png_signature(image->data));
    // Width and height are read big-endian from the IHDR chunk.
    const auto [width, height] = testing::png_size(image->data);
    EXPECT_EQ(width, static_cast<std::uint32_t>(sides[i]));
    EXPECT_EQ(height, static_cast<std::uint32_t>(sides[i]));
    EXPECT_EQ(image->data[24], 8);  // bit depth
    EXPECT_EQ(image->data[25], 6);  // colour type RGBA
  }
}

TEST_F(ResourcesTest, FirstGroupImageIsTheDefaultWindowIconPixelForPixel) {
  // Id 1 is the group's first entry, the 32-pixel image checked in the test above.
  const ResEntry* image = find(kRtIcon, 1);
  ASSERT_NE(image, nullptr);
  const auto decoded = testing::decode_png_with_pixbuf(image->data);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  const pane::IconImage icon = default_window_icon();
  ASSERT_EQ(decoded->width, 32);
  // Sizes are compared first so the three-iterator std::equal cannot read past decoded.
  ASSERT_EQ(decoded->rgba.size(), icon.rgba.size());
  EXPECT_TRUE(std::equal(icon.rgba.begin(), icon.rgba.end(), decoded->rgba.begin()));
}

TEST_F(ResourcesTest, VersionBlock) {
  const ResEntry* version = find(kRtVersion, 1);
  ASSERT_NE(version, nullptr);
  auto parsed = testing::parse_version_info(version->data);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const testing::VersionNode& root = *parsed;
  EXPECT_EQ(root.key, "VS_VERSION_INFO");

  const auto& fixed = root.value;
  // The fixed info is 52 bytes, thirteen 32-bit fields; the table below checks eight of them by
  // byte offset.
  ASSERT_EQ(fixed.size(), 52u);
  struct Field {
    const char* name;
    std::size_t offset;
    std::uint32_t expected;
  };
  const Field fields[] = {
      {"signature", 0, 0xFEEF04BD},      {"file version high", 8, 0x00010000},
      {"file version low", 12, 0},       {"product version high", 16, 0x00010000},
      {"product version low", 20, 0},    {"file flags", 28, 0},
      {"VOS_NT_WINDOWS32", 32, 0x40004}, {"VFT_APP", 36, 1},
  };
  // Each mismatch reports the field's name.
  for (const auto& f : fields) EXPECT_EQ(read_u32(fixed, f.offset), f.expected) << f.name;

  ASSERT_EQ(root.children.size(), 2u);
  const testing::VersionNode& string_info = root.children[0];
  EXPECT_EQ(string_info.key, "StringFileInfo");
  ASSERT_EQ(string_info.children.size(), 1u);
  const testing::VersionNode& table = string_info.children[0];
  // The key's last four hex digits, 04b0, are 1200, matching the code page in the Translation pair
  // checked at the end.
  EXPECT_EQ(table.key, "000004b0");
  std::map<std::string, std::string> strings;
  // text() drops the terminating NUL; a repeated key would keep its last value.
  for (const auto& s : table.children) strings[s.key] = s.text();
  EXPECT_EQ(strings, (std::map<std::string, std::string>{{"CompanyName", "morvo"},
                                                         {"FileDescription", "MorvoPDF"},
                                                         {"FileVersion", "1.0.0"},
                                                         {"ProductName", "MorvoPDF"},
                                                         {"ProductVersion", "1.0.0"}}));

  const testing::VersionNode& var_info = root.children[1];
  EXPECT_EQ(var_info.key, "VarFileInfo");
  ASSERT_EQ(var_info.children.size(), 1u);
  const testing::VersionNode& translation = var_info.children[0];
  EXPECT_EQ(translation.key, "Translation");
  ASSERT_EQ(translation.value.size(), 4u);
  EXPECT_EQ(read_u16(translation.value, 0), 0);     // language neutral
  EXPECT_EQ(read_u16(translation.value, 2), 1200);  // Unicode
}

TEST_F(ResourcesTest, ManifestAsksForCommonControlsSixAndNothingElse) {
  const ResEntry* manifest = find(kRtManifest, 1);
  ASSERT_NE(manifest, nullptr);
  // The bytes are taken as they are, with no encoding conversion.
  const std::string xml(manifest->data.begin(), manifest->data.end());

  // Matches the first self-closing assemblyIdentity tag; group 1 captures its attribute list,
  // which [^>]* stops at the first '>'.
  const std::regex identity(R"(<assemblyIdentity\s([^>]*)/>)");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(xml, match, identity)) << xml;
  std::map<std::string, std::string> attributes;
  const std::string list = match[1];
  // Matches only double-quoted values; a repeated attribute would keep its last value in the map.
  const std::regex attribute(R"re((\w+)="([^"]*)")re");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    attributes[(*it)[1]] = (*it)[2];
  }
  EXPECT_EQ(attributes,
            (std::map<std::string, std::string>{{"type", "win32"},
                                                {"name", "Microsoft.Windows.Common-Controls"},
                                                {"version", "6.0.0.0"},
                                                {"processorArchitecture", "*"},
                                                {"publicKeyToken", "6595b64144ccf1df"},
                                                {"language", "*"}}));

  // The search resumes one character after each hit, so overlapping occurrences are all counted.
  const auto count = [&](const std::string& needle) {
    std::size_t n = 0;
    for (auto at = xml.find(needle); at != std::string::npos; at = xml.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<dependency>"), 1u);
  // Only one identity tag in the whole file, the one whose attributes were checked above.
  EXPECT_EQ(count("<assemblyIdentity"), 1u);
  // Plain substring searches, so these words may not appear anywhere in the text, comments
  // included.
  for (const char* absent : {"requestedExecutionLevel", "trustInfo", "dpiAware", "dpiAwareness",
                             "compatibility", "<application"}) {
    EXPECT_EQ(count(absent), 0u) << absent;
  }
}

}  // namespace
}  // namespace morvo

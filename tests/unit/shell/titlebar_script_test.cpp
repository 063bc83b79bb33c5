/*
 * Checks that the string returned by titlebar_script() is the source file src/lib/titlebar.js with
 * each host marker replaced by its value from config/build-settings.json, and that every marker
 * occurs at least once.
 */
#include "lib/titlebar_script.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace morvo {
namespace {

// Resolves the path against MORVO_SOURCE_DIR and reads it in binary mode. A file that cannot be
// opened yields an empty string, which the emptiness assertion below catches.
std::string read_source(const char* relative) {
  std::ifstream in(std::string(MORVO_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The build fills exactly the three host markers: every other byte of the source, comments
// included, reaches the page as written.
TEST(TitlebarScript, IsTheSourceWithOnlyTheHostMarkersFilled) {
  std::string expected = read_source("src/lib/titlebar.js");
  ASSERT_FALSE(expected.empty());
  const auto settings = nlohmann::json::parse(read_source("config/build-settings.json"));
  for (const char* key : {"control_host", "icon_cdn_host", "service_web_host"}) {
    std::string marker = "@" + std::string(key) + "@";
    // Builds the marker from the key, for example control_host becomes @CONTROL_HOST@.
    for (char& ch : marker) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string host = settings.at(key).get<std::string>();
    std::size_t replaced = 0;
    // The search resumes after the inserted host text, so a host that itself contains the marker
    // is not rescanned.
    for (auto pos = expected.find(marker); pos != std::string::npos;
         pos = expected.find(marker, pos + host.size())) {
      expected.replace(pos, marker.size(), host);
      ++replaced;
    }
    EXPECT_GT(replaced, 0u) << marker;
  }
  EXPECT_EQ(std::string(titlebar_script()), expected);
}

}  // namespace
}  // namespace morvo

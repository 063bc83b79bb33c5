#include "pane/url.h"

#include <gtest/gtest.h>

namespace pane {
namespace {

struct UrlCase {
  const char* input;
  const char* href;
  const char* host;  // nullptr: no host
  const char* path;
  std::optional<int> port;
};

class UrlParseTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParseTest, SplitsAsTheEngineSerializes) {
  const auto& c = GetParam();
  auto url = Url::parse(c.input);
  ASSERT_TRUE(url) << c.input;
  EXPECT_EQ(url->str(), c.href);
  if (c.host == nullptr) {
    EXPECT_FALSE(url->host());
  } else {
    EXPECT_EQ(url->host(), std::optional<std::string>(c.host));
  }
  EXPECT_EQ(url->path(), c.path);
  EXPECT_EQ(url->port() ? std::optional<int>(*url->port()) : std::nullopt, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParseTest,
    ::testing::Values(
        UrlCase{
            "https://www.morvopdf.com", "https://www.morvopdf.com/", "www.morvopdf.com", "/", {}},
        UrlCase{"HTTPS://WWW.MorvoPDF.com:443/A/b?Q#F",
                "https://www.morvopdf.com/A/b?Q#F",
                "www.morvopdf.com",
                "/A/b",
                {}},
        UrlCase{"https://h.invalid:8443/x", "https://h.invalid:8443/x", "h.invalid", "/x", 8443},
        UrlCase{"https://h.invalid/dr%61g", "https://h.invalid/dr%61g", "h.invalid", "/dr%61g", {}},
        UrlCase{"https://h.invalid/a/../b/./c", "https://h.invalid/b/c", "h.invalid", "/b/c", {}},
        UrlCase{"https://user:pw@h.invalid/", "https://user:pw@h.invalid/", "h.invalid", "/", {}},
        UrlCase{"about:blank", "about:blank", nullptr, "blank", {}},
        UrlCase{"pane://localhost/index.html",
                "pane://localhost/index.html",
                "localhost",
                "/index.html",
                {}},
        UrlCase{"  https://h.invalid/\t\n ", "https://h.invalid/", "h.invalid", "/", {}}));

TEST(UrlParseTest, RejectsWhatIsNoAbsoluteUrl) {
  for (const char* bad : {"", "no scheme", "/relative", "https://", "https://:80/",
                          "https://h.invalid:99999/", "https://ho st/", "1http://x/"}) {
    EXPECT_FALSE(Url::parse(bad)) << bad;
  }
}

TEST(UrlTest, LastPathSegmentOnlyForSlashPaths) {
  EXPECT_EQ(Url::parse("https://h.invalid/a/b%20c.pdf")->last_path_segment(), "b%20c.pdf");
  EXPECT_EQ(Url::parse("https://h.invalid/a/")->last_path_segment(), "");
  EXPECT_EQ(Url::parse("data:text/plain,x")->last_path_segment(), std::nullopt);
}

TEST(UrlTest, DefaultIsAboutBlank) { EXPECT_EQ(Url().str(), "about:blank"); }

}  // namespace
}  // namespace pane

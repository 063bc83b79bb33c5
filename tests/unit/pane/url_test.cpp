/*
 * Tests Url::parse on absolute input against the serialization the web engine uses. Each case
 * fixes the expected href, host, path and port, malformed input must be refused, and hosts must
 * pass the standard's host checks. Later tests cover origin against host_origin,
 * last_path_segment, opaque paths, and the default value, which is about:blank.
 */
#include "pane/url.h"

#include <gtest/gtest.h>

namespace pane {
namespace {

struct UrlCase {
  const char* input;
  const char* href;
  // An empty string means the host is present but empty, as for file URLs, unlike nullptr.
  const char* host;  // nullptr: no host
  const char* path;
  std::optional<int> port;
};

// gtest uses this to print parameters, so a failure shows the input instead of the struct's raw
// bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.input; }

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
  // Unwrapped and rewrapped so both sides compare as optional<int>. An https URL with :443 expects
  // none, because the default port is dropped.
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
        UrlCase{"https://h.invalid/a/%2E%2e/b", "https://h.invalid/b", "h.invalid", "/b", {}},
        UrlCase{"https://user:pw@h.invalid/", "https://user:pw@h.invalid/", "h.invalid", "/", {}},
        UrlCase{"about:blank", "about:blank", nullptr, "blank", {}},
        UrlCase{"pane://localhost/index.html",
                "pane://localhost/index.html",
                "localhost",
                "/index.html",
                {}},
        UrlCase{"  https://h.invalid/\t\n ", "https://h.invalid/", "h.invalid", "/", {}},
        // An opaque path keeps its space, as the engine serializes a data: download.
        UrlCase{"data:text/plain,hello world",
                "data:text/plain,hello world",
                nullptr,
                "text/plain,hello world",
                {}},
        // A file URL's host is empty: the first segment is the path's.
        UrlCase{"file:///home/me", "file:///home/me", "", "/home/me", {}},
        UrlCase{"file://localhost/home/me", "file:///home/me", "", "/home/me", {}},
        UrlCase{"file:///window-control.morvo.invalid/minimize",
                "file:///window-control.morvo.invalid/minimize",
                "",
                "/window-control.morvo.invalid/minimize",
                {}},
        UrlCase{"file:c:\\dir\\x", "file:///c:/dir/x", "", "/c:/dir/x", {}},
        // A backslash separates path segments of special URLs only, never in query or fragment.
        UrlCase{"https://h.invalid\\a\\b?c\\d#e\\f",
                "https://h.invalid/a/b?c\\d#e\\f",
                "h.invalid",
                "/a/b",
                {}},
        UrlCase{"sc://h/a\\b", "sc://h/a\\b", "h", "/a\\b", {}},
        // A non-special host is opaque: "%" stays, case stays, nothing is mapped.
        UrlCase{"sc://H%41st/", "sc://H%41st/", "H%41st", "/", {}},
        // International names go to their ASCII form; numbers in a host are IPv4 addresses.
        UrlCase{"https://\xEF\xBC\xB7\xEF\xBC\xB7\xEF\xBC\xB7.morvopdf.com/",
                "https://www.morvopdf.com/",
                "www.morvopdf.com",
                "/",
                {}},
        UrlCase{"https://b\xC3\xBC\x63her.example/",
                "https://xn--bcher-kva.example/",
                "xn--bcher-kva.example",
                "/",
                {}},
        UrlCase{"https://h.invalid/a\u2029b?c\u2028#d\u2028",
                "https://h.invalid/a%E2%80%A9b?c%E2%80%A8#d%E2%80%A8",
                "h.invalid",
                "/a%E2%80%A9b",
                {}},
        UrlCase{"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", "/", {}},
        UrlCase{"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/", "[::1]", "/", 8080}));

TEST(UrlParseTest, RejectsWhatIsNoAbsoluteUrl) {
  // Sample reasons: port 99999 exceeds 65535; a scheme must begin with a letter; 256 in the last
  // part of a four-part address exceeds 255; and 0x100000000 needs more than 32 bits, in a host
  // whose last label is numeric and therefore must be an IPv4 address.
  for (const char* bad :
       {"", "no scheme", "/relative", "https://", "https://:80/", "https://h.invalid:99999/",
        "https://ho st/", "1http://x/", "https://h.invalid:8o/", "http://[::1/",
        "http://1.2.3.256/", "http://a.0x100000000/", "sc://a b/"}) {
    EXPECT_FALSE(Url::parse(bad)) << bad;
  }
}

// Hosts the standard refuses: a page can never be taken for a site it merely resembles.
TEST(UrlParseTest, RefusesHostsTheStandardRefuses) {
  for (const char* bad : {
           "https://a\xC2\xA0"
           "b.morvopdf.com/",                                             // no-break space
           "https://\xEF\xB7\x90.morvopdf.com/",                          // U+FDD0, a noncharacter
           "https://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.morvopdf.com/",  // fullwidth "%41"
           "https://%41%2F.morvopdf.com/",  // decodes to a forbidden "/"
           "https://a%00b.morvopdf.com/", "https://a<b.morvopdf.com/",
           "https://xn--a.morvopdf.com/",         // not Punycode
           "https://\xE2\x80\x8D.morvopdf.com/",  // a lone zero-width joiner
           "https://morvopdf.com.1/",             // ends in a number that is no address
       }) {
    EXPECT_FALSE(Url::parse(bad)) << bad;
  }
}

struct OriginCase {
  const char* input;
  const char* origin;
  // nullopt where the engine has no scheme, host and port tuple for the URL.
  std::optional<std::string> host_origin;
};

TEST(UrlTest, OriginIsTheStandardsAndHostOriginTheEnginesTuple) {
  const OriginCase cases[] = {
      {"https://www.morvopdf.com:443/x", "https://www.morvopdf.com", "https://www.morvopdf.com"},
      {"http://h.invalid:8080/", "http://h.invalid:8080", "http://h.invalid:8080"},
      {"pane://localhost/index.html", "null", "pane://localhost"},
      {"sc://h:7/", "null", "sc://h:7"},
      {"file:///tmp/x", "null", std::nullopt},
      {"file://server/share", "null", "file://server"},
      {"data:text/plain,x", "null", std::nullopt},
      {"about:blank", "null", std::nullopt},
      {"blob:https://www.morvopdf.com/1-2", "https://www.morvopdf.com", std::nullopt},
      {"blob:pane://localhost/1-2", "null", std::nullopt},
  };
  for (const auto& c : cases) {
    auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
    EXPECT_EQ(url->host_origin(), c.host_origin) << c.input;
  }
}

TEST(UrlTest, LastPathSegmentOnlyForSegmentedPaths) {
  // The segment stays percent-encoded. A trailing slash gives an empty segment rather than none,
  // and an opaque path gives none.
  EXPECT_EQ(Url::parse("https://h.invalid/a/b%20c.pdf")->last_path_segment(), "b%20c.pdf");
  EXPECT_EQ(Url::parse("https://h.invalid/a/")->last_path_segment(), "");
  EXPECT_EQ(Url::parse("data:text/plain,x")->last_path_segment(), std::nullopt);
  EXPECT_TRUE(Url::parse("data:text/plain,x")->has_opaque_path());
  // The path begins with "/", so it is segmented even without a host.
  EXPECT_FALSE(Url::parse("sc:/x")->has_opaque_path());
}

TEST(UrlTest, DefaultIsAboutBlank) {
  // A default Url equals parsed about:blank, whose opaque path is "blank".
  const Url blank;
  EXPECT_EQ(blank.str(), "about:blank");
  EXPECT_EQ(blank, *Url::parse("about:blank"));
  EXPECT_TRUE(blank.has_opaque_path());
}

}  // namespace
}  // namespace pane

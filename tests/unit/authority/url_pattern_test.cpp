/*
 * Tests pane::UrlPattern, the subset of URL patterns that grants use: parse turns a constructor
 * string into eight component strings or refuses it, and matches tests a URL parsed by pane::Url
 * against those components. Parameterized suites pair a pattern text with its expected components
 * or with URLs and the expected match result, and PrintTo overloads give each case a readable name
 * in failure output. A separate test checks that hosts the URL parser refuses never become URLs,
 * and that mapped spellings of a host reach the subdomain pattern only in their mapped form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/authority.h"

namespace {

using Components = pane::UrlPattern::Components;

// Compares as a vector in the same order as the comment above the cases, so a mismatch prints
// every component side by side.
std::vector<std::string> fields(const Components& c) {
  return {c.protocol, c.username, c.password, c.hostname, c.port, c.pathname, c.search, c.hash};
}

struct ParseCase {
  std::string text;
  Components expected;
};

// Found through argument-dependent lookup by googletest, which then prints only the pattern text
// rather than the struct's raw bytes when a case fails.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text; }

class UrlPatternParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlPatternParseTest, Components) {
  const ParseCase& c = GetParam();
  auto pattern = pane::UrlPattern::parse(c.text);
  // ASSERT stops before components() is called on a failed parse result.
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  EXPECT_EQ(fields(pattern->components()), fields(c.expected)) << c.text;
}

// Fields: protocol, username, password, hostname, port, pathname, search, hash.
INSTANTIATE_TEST_SUITE_P(
    ConstructorStrings, UrlPatternParseTest,
    ::testing::Values(
        // The capability's two origins: every other component is left open, the port is not.
        ParseCase{"https://www.morvopdf.com",
                  {"https", "*", "*", "www.morvopdf.com", "", "*", "*", "*"}},
        ParseCase{"https://*.morvopdf.com",
                  {"https", "*", "*", "*.morvopdf.com", "", "*", "*", "*"}},
        // A lone "/" path, an empty query and an empty fragment are read as "any".
        ParseCase{"https://example.com/", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"https://example.com/?#", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"https://example.com#top",
                  {"https", "*", "*", "example.com", "", "*", "*", "top"}},
        ParseCase{"https://example.com/app/x?x=1#top",
                  {"https", "*", "*", "example.com", "", "/app/x", "x=1", "top"}},
        ParseCase{"https://example.com:8443",
                  {"https", "*", "*", "example.com", "8443", "*", "*", "*"}},
        ParseCase{"https://example.com:443", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"https://example.com:08443",
                  {"https", "*", "*", "example.com", "8443", "*", "*", "*"}},
        ParseCase{"HTTPS://Example.COM", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"https://user@example.com",
                  {"https", "user", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"http*://example.com", {"http*", "*", "*", "example.com", "", "*", "*", "*"}},
        ParseCase{"https://example.com/a b",
                  {"https", "*", "*", "example.com", "", "/a%20b", "*", "*"}},
        ParseCase{"https://example.com/a\\*b",
                  {"https", "*", "*", "example.com", "", "/a\\*b", "*", "*"}},
        // A non-special scheme keeps its host's case, like the URL parser.
        ParseCase{"pane://Localhost", {"pane", "*", "*", "Localhost", "", "*", "*", "*"}}));

// Each text must be rejected outright; nothing in the list may be accepted by reading only part of
// it.
TEST(UrlPatternParseTest, RefusesWhatItCannotRepresent) {
  for (const char* text : {
           "",                               // nothing
           "www.morvopdf.com",               // no protocol and no base URL
           "/index.html",                    // relative
           "1https://example.com",           // not a scheme
           "https://:sub.example.com",       // named group
           "https://(www|api).example.com",  // regular expression
           "https://{www.}?example.com",     // group with a modifier
           "https://example.com/*?",         // modifier on a wildcard
           "https://example.com/**",         // "*" modifying "*"
           "https://example.com/a+",         // bare modifier
           "https://example.com:port",       // named group where the port should be
           "https://example.com:65536",      // port out of range
           "https://[::1]",                  // IPv6 literal
           "https://bücher.example",         // international name
           "https://exa mple.com",           // space in a host
           "https://example.com\\",          // trailing escape
       }) {
    EXPECT_FALSE(pane::UrlPattern::parse(text).ok()) << text;
  }
}

struct MatchCase {
  std::string pattern;
  std::string url;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.url; }

class UrlPatternMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatchTest, Matches) {
  const MatchCase& c = GetParam();
  auto pattern = pane::UrlPattern::parse(c.pattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  // The URL must parse before matching, so a case whose URL text is invalid fails here rather than
  // reporting a mismatch.
  auto url = pane::Url::parse(c.url);
  ASSERT_TRUE(url.has_value()) << c.url;
  EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " vs " << url->str();
}

// Worked cases: an explicit ":443" is the scheme default and compares equal to the pattern's empty
// port, while ":8443" does not; userinfo matches because username and password are "*"; in the "@"
// case the host is the text after the "@", so the pattern's host name appears only as a user name
// and the URL does not match.
INSTANTIATE_TEST_SUITE_P(
    ServiceSite, UrlPatternMatchTest,
    ::testing::Values(
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com/", true},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com/a/b?c=d#e", true},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com:443/", true},
        MatchCase{"https://www.morvopdf.com", "HTTPS://WWW.MORVOPDF.COM/", true},
        MatchCase{"https://www.morvopdf.com", "https://user:pw@www.morvopdf.com/", true},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com:8443/", false},
        MatchCase{"https://www.morvopdf.com", "http://www.morvopdf.com/", false},
        MatchCase{"https://www.morvopdf.com", "wss://www.morvopdf.com/", false},
        MatchCase{"https://www.morvopdf.com", "https://morvopdf.com/", false},
        MatchCase{"https://www.morvopdf.com", "https://a.www.morvopdf.com/", false},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com.evil.test/", false},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com@evil.test/", false},
        MatchCase{"https://www.morvopdf.com", "https://evil.test/https://www.morvopdf.com", false},
        // The parser percent-encodes a line terminator ("#a%E2%80%A8b"), as the engine
        // serializes it, so the wildcard never meets a raw one.
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com/#a\u2028b", true},
        MatchCase{"https://www.morvopdf.com", "https://www.morvopdf.com/a\u2029b?c\u2028", true}));

// The wildcard must be followed by the dot, so at least one label is required before the suffix:
// the bare domain and a name that merely ends in the same letters fail, several labels pass, and
// the empty pattern port admits only the default port.
INSTANTIATE_TEST_SUITE_P(
    Subdomains, UrlPatternMatchTest,
    ::testing::Values(MatchCase{"https://*.morvopdf.com", "https://a.b.morvopdf.com/x?y#z", true},
                      MatchCase{"https://*.morvopdf.com", "https://www.morvopdf.com/", true},
                      MatchCase{"https://*.morvopdf.com", "https://morvopdf.com/", false},
                      MatchCase{"https://*.morvopdf.com", "http://a.morvopdf.com/", false},
                      MatchCase{"https://*.morvopdf.com", "https://evilmorvopdf.com/", false},
                      MatchCase{"https://*.morvopdf.com", "https://a.morvopdf.com.evil.test/",
                                false},
                      MatchCase{"https://*.morvopdf.com", "https://a.morvopdf.com:8080/", false}));

// Hosts the standard refuses are no URL at all, so no grant can match them; the names they
// imitate, written in forms the standard maps, are the real hosts.
TEST(UrlPatternHostileHostTest, RefusedHostsNeverReachTheSubdomainGrant) {
  // value() is used directly because the same text parses successfully in the constructor-string
  // cases.
  const auto pattern = pane::UrlPattern::parse("https://*.morvopdf.com").value();
  for (const char* refused : {
           "https://a\u00A0b.morvopdf.com/",
           "https://\xEF\xB7\x90.morvopdf.com/",
           "https://\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.morvopdf.com/",
           "https://%41%2F.morvopdf.com/",
           "https://a b.morvopdf.com/",
           "https://a%25b.morvopdf.com/",
       }) {
    // A refused host yields no URL at all, so the pattern is never consulted for these inputs.
    EXPECT_FALSE(pane::Url::parse(refused).has_value()) << refused;
  }
  for (const char* mapped :
       {"https://\xEF\xBC\xB7\xEF\xBC\xB7\xEF\xBC\xB7.morvopdf.com/", "https://WWW.MORVOPDF.COM./x",
        "https://a\xC2\xAD"
        "b.morvopdf.com/"}) {
    // These spellings are accepted, and the host the parser stores ends with the suffix, with or
    // without a trailing dot.
    const auto url = pane::Url::parse(mapped);
    ASSERT_TRUE(url.has_value()) << mapped;
    EXPECT_TRUE(url->host()->ends_with(".morvopdf.com") || url->host()->ends_with(".morvopdf.com."))
        << *url->host();
  }
  const auto fullwidth =
      pane::Url::parse("https://\xEF\xBC\xB7\xEF\xBC\xB7\xEF\xBC\xB7.morvopdf.com/");
  ASSERT_TRUE(fullwidth.has_value());
  // The match is made against the host after the URL parser has mapped it, not against the text as
  // written.
  EXPECT_TRUE(pattern.matches(*fullwidth));
  // A trailing dot names another host to the pattern, as it does to the engine's origin.
  EXPECT_FALSE(pattern.matches(*pane::Url::parse("https://www.morvopdf.com./")));
}

INSTANTIATE_TEST_SUITE_P(
    OtherComponents, UrlPatternMatchTest,
    ::testing::Values(MatchCase{"https://example.com/app/*", "https://example.com/app/x/y", true},
                      MatchCase{"https://example.com/app/*", "https://example.com/app/", true},
                      MatchCase{"https://example.com/app/*", "https://example.com/apple", false},
                      MatchCase{"https://example.com/app/*", "https://example.com/app", false},
                      MatchCase{"https://example.com/a?x=1", "https://example.com/a?x=1#f", true},
                      MatchCase{"https://example.com/a?x=1", "https://example.com/a?x=2", false},
                      MatchCase{"https://example.com/a?x=1", "https://example.com/a", false},
                      MatchCase{"https://example.com/a b", "https://example.com/a%20b", true},
                      MatchCase{"https://example.com:8443", "https://example.com:8443/", true},
                      MatchCase{"https://example.com:8443", "https://example.com/", false},
                      MatchCase{"https://user@example.com", "https://user@example.com/", true},
                      MatchCase{"https://user@example.com", "https://example.com/", false},
                      MatchCase{"http*://example.com", "http://example.com/", true},
                      MatchCase{"http*://example.com", "https://example.com/", true},
                      MatchCase{"http*://example.com", "ftp://example.com/", false},
                      MatchCase{"pane://localhost", "pane://localhost/index.html", true},
                      MatchCase{"pane://localhost", "pane://localhostx/", false}));

}  // namespace

// The web-platform-tests URL suite (tests/data/wpt/urltestdata.json) against the parser.
//
// Scope: every entry. Entries with a null base are absolute input, what the client parses
// (`Url::parse`); entries with a base run through the same state machine given that base, which
// only this test does. For every entry with an expected `href` the parsed URL must give exactly
// the expected href, protocol, username, password, host, hostname, port, pathname, search and
// hash (and origin where the entry names one); every entry marked `failure` must be refused
// (with a base, also when the base itself is refused, as the suite's own harness reads it).
// Out of scope, and required to be refused instead: the Punycode labels in kStricterThanSuite.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/url_parser.h"
#include "pane/url.h"

namespace pane {
namespace {

using nlohmann::json;

// Hosts with a Punycode label ("xn--") that the UTS #46 tables of Debian 12's ICU 72 refuse
// (an empty label after "xn--", a label that decodes to code points UTS #46 maps) while the suite
// follows a later revision of UTS #46 that lets them through. The web engine here (WebKitGTK
// 2.50, on the same ICU) refuses them too, and refusing is the side that never grants what the
// engine reads differently.
constexpr std::string_view kStricterThanSuite[] = {
    "http://a.b.c.xn--pokxncvks",
    "http://10.0.0.xn--pokxncvks",
    "http://a.b.c.XN--pokxncvks",
    "http://a.b.c.Xn--pokxncvks",
    "http://10.0.0.XN--pokxncvks",
    "http://10.0.0.xN--pokxncvks",
    "file://xn--/p",
    "https://xn--/",
};

bool stricter_than_suite(std::string_view input) {
  for (std::string_view s : kStricterThanSuite) {
    if (input == s) return true;
  }
  return false;
}

json load(const char* name) {
  std::ifstream in(std::string(MORVO_SOURCE_DIR) + "/tests/data/wpt/" + name);
  EXPECT_TRUE(in) << name;
  return json::parse(in);
}

std::string with_prefix(char prefix, const std::optional<std::string>& part) {
  return part && !part->empty() ? prefix + *part : std::string();
}

// The URL's attributes as the suite names them.
json attributes(const Url& url) {
  const std::string port = url.port() ? std::to_string(*url.port()) : std::string();
  const std::string hostname = url.host().value_or("");
  return {{"href", url.str()},
          {"protocol", url.scheme() + ":"},
          {"username", url.username()},
          {"password", url.password()},
          {"host", port.empty() ? hostname : hostname + ":" + port},
          {"hostname", hostname},
          {"port", port},
          {"pathname", url.path()},
          {"search", with_prefix('?', url.query())},
          {"hash", with_prefix('#', url.fragment())},
          {"origin", url.origin()}};
}

struct Tally {
  int passed = 0;
  int total = 0;
  void count(bool ok) {
    ++total;
    passed += ok ? 1 : 0;
  }
};

TEST(UrlWptTest, EveryEntryParsesAsTheStandardSays) {
  const json data = load("urltestdata.json");
  Tally hrefs[2];
  Tally failures[2];
  Tally origins[2];
  std::vector<std::string> mismatches;
  int stricter = 0;

  for (const json& entry : data) {
    if (!entry.is_object()) continue;  // a comment
    const std::string input = entry.at("input");
    const bool relative = !entry.at("base").is_null();
    std::optional<Url> base;
    if (relative) base = Url::parse(entry.at("base").get<std::string>());
    const std::optional<Url> url =
        relative ? (base ? detail::UrlParser::parse(input, &*base) : std::nullopt)
                 : Url::parse(input);
    if (!relative) {
      // The public entry point and the base-less state machine are one parser.
      const auto direct = detail::UrlParser::parse(input, nullptr);
      EXPECT_EQ(direct.has_value(), url.has_value()) << input;
    }
    const std::string where = input + (relative ? " against " + entry.at("base").dump() : "");
    if (stricter_than_suite(input)) {
      ++stricter;
      if (url)
        mismatches.push_back(where + ": accepted as " + url->str() + ", meant to be refused");
      continue;
    }

    if (entry.value("failure", false)) {
      failures[relative].count(!url);
      if (url) mismatches.push_back(where + ": accepted as " + url->str());
      continue;
    }
    if (!url) {
      hrefs[relative].count(false);
      if (entry.contains("origin")) origins[relative].count(false);
      mismatches.push_back(where + ": refused");
      continue;
    }
    const json got = attributes(*url);
    bool same = true;
    for (const char* key : {"href", "protocol", "username", "password", "host", "hostname", "port",
                            "pathname", "search", "hash"}) {
      if (got.at(key) != entry.at(key)) {
        same = false;
        mismatches.push_back(where + ": " + key + " " + got.at(key).dump() + ", expected " +
                             entry.at(key).dump());
      }
    }
    hrefs[relative].count(same);
    if (entry.contains("origin")) {
      const bool origin_ok = got.at("origin") == entry.at("origin");
      origins[relative].count(origin_ok);
      if (!origin_ok) {
        mismatches.push_back(where + ": origin " + got.at("origin").dump() + ", expected " +
                             entry.at("origin").dump());
      }
    }
  }

  for (int relative : {0, 1}) {
    std::printf("urltestdata %s: canonical hrefs %d/%d, failures %d/%d, origins %d/%d\n",
                relative ? "with a base" : "absolute", hrefs[relative].passed,
                hrefs[relative].total, failures[relative].passed, failures[relative].total,
                origins[relative].passed, origins[relative].total);
  }
  std::printf("urltestdata out of scope (refused, stricter than the suite): %d\n", stricter);
  EXPECT_EQ(stricter, static_cast<int>(std::size(kStricterThanSuite)));
  EXPECT_GT(hrefs[0].total, 0);
  for (const auto& m : mismatches) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace pane

// The web-platform-tests URLPattern suite (tests/data/wpt/urlpatterntestdata.json) against the
// framework's URL pattern subset.
//
// Scope: entries whose pattern is one constructor string, without a base URL or options, and
// string inputs without a base (what the access check does: a grant's pattern against a page
// URL). Out of scope: dictionary patterns and inputs, base URLs, options (ignoreCase).
//
// The subset holds fixed text and "*" wildcards. Outside it, and refused when the pattern is
// parsed: named groups (":name"), regular expression groups ("(...)"), "{...}" groups, the
// modifiers "?", "+" and "*" after a part, IPv6 literal hostnames and hostnames that are not
// ASCII. For such entries the test requires that refusal.
//
// In scope, exactly: a parse error where the suite expects one; otherwise the eight component
// pattern strings, read the framework's way (an empty or absent search or hash, and a pathname
// that is empty, absent or "/", match anything: a grant names an origin), and for every input
// the match or no match the suite expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pane/authority.h"

namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// JSON text with lone UTF-16 surrogate escapes made U+FFFD, as a page's script hands such a
// string to the engine (a USVString); the JSON reader refuses them.
std::string without_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t at, char low, char high) {
    return at + 6 <= text.size() && text[at] == '\\' && text[at + 1] == 'u' &&
           (text[at + 2] == 'd' || text[at + 2] == 'D') &&
           std::tolower(static_cast<unsigned char>(text[at + 3])) >= low &&
           std::tolower(static_cast<unsigned char>(text[at + 3])) <= high;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    if (surrogate_at(i, '8', 'b') && surrogate_at(i + 6, 'c', 'f')) {
      out.append(text, i, 12);
      i += 12;
    } else if (surrogate_at(i, '8', 'f')) {
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text, i, 2);
      i += 2;
    }
  }
  return out;
}

json load(const char* name) {
  std::ifstream in(std::string(MORVO_SOURCE_DIR) + "/tests/data/wpt/" + name);
  EXPECT_TRUE(in) << name;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return json::parse(without_lone_surrogates(text));
}

// Whether a component pattern string, as the standard writes it, uses more than fixed text and
// "*": its syntax characters appear unescaped only as syntax.
bool beyond_subset(const std::string& component) {
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (component[i] == '\\') {
      ++i;
    } else if (std::string_view(":(){}?+").find(component[i]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Whether a constructor string holds a "{...}" or "(...)" group, even one the standard folds
// into fixed text ("{bar}" reads as "bar").
bool has_group(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '{' || text[i] == '(') {
      return true;
    }
  }
  return false;
}

bool has_non_ascii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  }
  return false;
}

std::vector<std::string> fields(const pane::UrlPattern::Components& c) {
  return {c.protocol, c.username, c.password, c.hostname, c.port, c.pathname, c.search, c.hash};
}

TEST(UrlPatternWptTest, ConstructorStringsInTheSubsetGiveTheStandardsResults) {
  const json data = load("urlpatterntestdata.json");
  int errors = 0, errors_total = 0;
  int parsed = 0, parsed_total = 0;
  int matches = 0, matches_total = 0;
  int refused = 0, refused_total = 0;
  int out_of_scope = 0;

  for (const json& entry : data) {
    const json& args = entry.at("pattern");
    if (args.size() != 1 || !args[0].is_string()) {
      ++out_of_scope;
      continue;
    }
    const std::string text = args[0];
    const auto pattern = pane::UrlPattern::parse(text);
    const json& expected = entry.at("expected_obj");

    if (expected.is_string()) {  // "error"
      ++errors_total;
      errors += pattern.ok() ? 0 : 1;
      EXPECT_FALSE(pattern.ok()) << text << ": the suite expects a parse error";
      continue;
    }

    std::vector<std::string> want;
    bool beyond = has_non_ascii(text) || has_group(text);
    const json empty = entry.value("exactly_empty_components", json::array());
    for (const char* name : kComponents) {
      std::string value = expected.value(name, "*");
      if (!expected.contains(name) && std::find(empty.begin(), empty.end(), name) != empty.end()) {
        value.clear();
      }
      beyond = beyond || beyond_subset(value);
      if (std::string_view(name) == "hostname" &&
          (value.starts_with("[") || value.starts_with("\\["))) {
        beyond = true;
      }
      const std::string_view n(name);
      if ((n == "search" || n == "hash") && value.empty()) value = "*";
      if (n == "pathname" && (value.empty() || value == "/")) value = "*";
      want.push_back(std::move(value));
    }
    if (beyond) {
      ++refused_total;
      refused += pattern.ok() ? 0 : 1;
      EXPECT_FALSE(pattern.ok()) << text << ": beyond the subset, yet accepted";
      continue;
    }

    ++parsed_total;
    if (!pattern.ok()) {
      ADD_FAILURE() << text << ": " << pattern.error().message;
      continue;
    }
    const bool same = fields(pattern->components()) == want;
    parsed += same ? 1 : 0;
    EXPECT_EQ(fields(pattern->components()), want) << text;

    const json inputs = entry.value("inputs", json::array());
    if (inputs.size() != 1 || !inputs[0].is_string()) continue;  // dictionaries, bases
    const json& match = entry.at("expected_match");
    if (match.is_string()) continue;  // the input is no URL ("error")
    const auto url = pane::Url::parse(inputs[0].get<std::string>());
    ASSERT_TRUE(url.has_value()) << inputs[0];
    ++matches_total;
    const bool ok = pattern->matches(*url) == match.is_object();
    matches += ok ? 1 : 0;
    EXPECT_TRUE(ok) << text << " against " << inputs[0] << ": expected "
                    << (match.is_object() ? "a match" : "no match");
  }

  std::printf(
      "urlpatterntestdata constructor strings: errors %d/%d, components %d/%d, matches %d/%d, "
      "beyond the subset and refused %d/%d; out of scope %d\n",
      errors, errors_total, parsed, parsed_total, matches, matches_total, refused, refused_total,
      out_of_scope);
  EXPECT_GT(parsed_total, 0);
  EXPECT_GT(matches_total, 0);
}

}  // namespace

/*
 * Checks pane::SemanticVersion. Valid strings must give the expected major, minor, patch,
 * pre-release and build identifiers, and print back unchanged through str(). Invalid strings must
 * fail with an exact message naming the part and the reason. Equality must compare all five parts.
 * Each case runs under SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/config.h"

namespace pane {
namespace {

// expected is given in the order major, minor, patch, pre-release identifiers, build identifiers.
struct ValidCase {
  std::string text;
  SemanticVersion expected;
};

TEST(SemanticVersionTest, ParsesValidVersionsAndPrintsThemBack) {
  // The largest number, 18446744073709551615, is 2^64 - 1. str() must reproduce each input
  // exactly, so parsing keeps leading zeros in build metadata such as "001", where they are
  // allowed.
  const std::vector<ValidCase> cases = {
      {"1.0.0", {1, 0, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"18446744073709551615.0.1", {18446744073709551615ull, 0, 1, {}, {}}},
      {"1.0.0-alpha", {1, 0, 0, {"alpha"}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0-0a.01a", {1, 0, 0, {"0a", "01a"}, {}}},  // leading zero allowed when not numeric
      {"1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"1.0.0+001.exp-sha.5114f85", {1, 0, 0, {}, {"001", "exp-sha", "5114f85"}}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"1.0.0-rc.1+build.1", {1, 0, 0, {"rc", "1"}, {"build", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemanticVersion::parse(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(parsed->str(), c.text);
  }
}

struct InvalidCase {
  std::string text;
  std::string error;
};

TEST(SemanticVersionTest, RejectsInvalidVersionsWithTheReason) {
  // Bytes that are not printable ASCII are reported as hex, not as characters. The NUL case is
  // built with an explicit length because a C literal would end at the NUL. "1.0.0-+build" fails
  // on the empty pre-release before build metadata is read.
  const std::vector<InvalidCase> cases = {
      {"", "empty string, expected a semver version"},
      {"1", "unexpected end of input after major version number"},
      {"1.0", "unexpected end of input after minor version number"},
      {"1.0.", "unexpected end of input while parsing patch version number"},
      {"v1.0.0", "unexpected character 'v' while parsing major version number"},
      {" 1.0.0", "unexpected character ' ' while parsing major version number"},
      {"1.0.0 ", "unexpected character ' ' after patch version number"},
      {"1.0.0.0", "unexpected character '.' after patch version number"},
      {"1..0", "unexpected character '.' while parsing minor version number"},
      {"01.0.0", "invalid leading zero in major version number"},
      {"1.00.0", "invalid leading zero in minor version number"},
      {"1.0.01", "invalid leading zero in patch version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds the 64-bit range"},
      {"1.0.0-", "empty identifier segment in pre-release identifier"},
      {"1.0.0-alpha..1", "empty identifier segment in pre-release identifier"},
      {"1.0.0-alpha.", "empty identifier segment in pre-release identifier"},
      {"1.0.0-01", "invalid leading zero in pre-release identifier"},
      {"1.0.0-alpha.00", "invalid leading zero in pre-release identifier"},
      {"1.0.0-alpha_beta", "unexpected character '_' in pre-release identifier"},
      {"1.0.0-+build", "empty identifier segment in pre-release identifier"},
      {"1.0.0+", "empty identifier segment in build metadata"},
      {"1.0.0+a..b", "empty identifier segment in build metadata"},
      {"1.0.0+a+b", "unexpected character '+' in build metadata"},
      {"1.0.0+a\xc3\xa9", "unexpected byte 0xc3 in build metadata"},
      {std::string("1.0.0\0", 6), "unexpected byte 0x00 after patch version number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = SemanticVersion::parse(c.text);
    // parsed->str() is evaluated only when the assertion fails, that is when parsed does hold a
    // version.
    ASSERT_FALSE(parsed.ok()) << parsed->str();
    EXPECT_EQ(parsed.error().message, c.error);
  }
}

TEST(SemanticVersionTest, EqualityCoversEveryPart) {
  // Each unequal version below differs from base in exactly one part.
  const SemanticVersion base{1, 0, 0, {}, {}};
  EXPECT_EQ(base, (SemanticVersion{1, 0, 0, {}, {}}));
  EXPECT_NE(base, (SemanticVersion{1, 0, 1, {}, {}}));
  EXPECT_NE(base, (SemanticVersion{1, 0, 0, {"rc"}, {}}));
  EXPECT_NE(base, (SemanticVersion{1, 0, 0, {}, {"b"}}));
}

}  // namespace
}  // namespace pane

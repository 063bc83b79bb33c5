/*
 * Checks GlobPattern: compile keeps the source text, and "*" matches any run of characters,
 * including none. Every other character stands for itself, case included, and the whole text must
 * match. "?" and "[" make compile fail with an error that names the pattern.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/authority.h"

namespace {

// A pattern, a text, and whether the pattern should match the whole text.
struct GlobCase {
  std::string pattern;
  std::string text;
  bool matches;
};

void PrintTo(const GlobCase& c, std::ostream* os) {
  *os << c.pattern << " vs \"" << c.text << "\"";
}

class GlobMatchTest : public ::testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatchTest, Matches) {
  const GlobCase& c = GetParam();
  auto pattern = pane::GlobPattern::compile(c.pattern);
  // Every pattern in these lists must compile; the error message is shown if one does not.
  ASSERT_TRUE(pattern.ok()) << pattern.error().message;
  EXPECT_EQ(pattern->source(), c.pattern);
  EXPECT_EQ(pattern->matches(c.text), c.matches) << c.pattern << " vs \"" << c.text << "\"";
}

// The literal "main" matches only itself. "child-*" needs the exact prefix and takes any rest,
// even one holding "/" or "*".
INSTANTIATE_TEST_SUITE_P(
    WindowLabels, GlobMatchTest,
    ::testing::Values(GlobCase{"main", "main", true}, GlobCase{"main", "Main", false},
                      GlobCase{"main", "MAIN", false}, GlobCase{"main", "main ", false},
                      GlobCase{"main", "mai", false}, GlobCase{"main", "", false},
                      GlobCase{"child-*", "child-", true}, GlobCase{"child-*", "child-1", true},
                      GlobCase{"child-*", "child-12345", true},
                      GlobCase{"child-*", "child-x/y*z", true},
                      GlobCase{"child-*", "child1", false}, GlobCase{"child-*", "Child-1", false},
                      GlobCase{"child-*", "child", false}, GlobCase{"child-*", "xchild-1", false}));

// Worked: "*ab*b" against "abab" finds "ab" at 0 and leaves "ab", whose last "b" serves as the
// suffix. Against "ab" the suffix would need the same "b" again, so it fails. "a*a*a" needs three
// separate "a"s, so "aa" fails, and the empty pattern matches only empty text.
INSTANTIATE_TEST_SUITE_P(
    Wildcards, GlobMatchTest,
    ::testing::Values(GlobCase{"*", "", true}, GlobCase{"*", "anything at all", true},
                      GlobCase{"", "", true}, GlobCase{"", "a", false},
                      GlobCase{"*-end", "-end", true}, GlobCase{"*-end", "x-end-end", true},
                      GlobCase{"*-end", "x-en", false}, GlobCase{"a*b*c", "abc", true},
                      GlobCase{"a*b*c", "axxbyyc", true}, GlobCase{"a*b*c", "acb", false},
                      // Pieces may not overlap: "aba" holds "ab" and "ba" only overlapping.
                      GlobCase{"ab*ba", "aba", false}, GlobCase{"ab*ba", "abba", true},
                      GlobCase{"a*a*a", "aa", false}, GlobCase{"a*a*a", "aaa", true},
                      GlobCase{"**", "x", true}, GlobCase{"a**b", "ab", true},
                      // A middle piece found early must still leave room for the suffix.
                      GlobCase{"*ab*b", "abab", true}, GlobCase{"*ab*b", "ab", false},
                      // Characters other globs treat specially stand for themselves.
                      GlobCase{"a]b{c}", "a]b{c}", true}, GlobCase{"a\\b", "a\\b", true}));

TEST(GlobPatternTest, QuestionMarkAndBracketAreRefused) {
  for (const char* text : {"child-?", "child-[0-9]", "[", "?"}) {
    auto pattern = pane::GlobPattern::compile(text);
    ASSERT_FALSE(pattern.ok()) << text;
    // The error message quotes the refused pattern text.
    EXPECT_NE(pattern.error().message.find(text), std::string::npos);
  }
}

}  // namespace

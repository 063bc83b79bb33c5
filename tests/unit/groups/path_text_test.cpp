/*
 * Checks the pure path-text helpers against tables of inputs and expected strings. normalize
 * collapses separators and dot segments, dirname, basename and extname split a path, and basename
 * can drop a named extension. is_absolute tests a path, and join and resolve combine parts. Each
 * row is checked on its own, and the input is streamed into the failure message so a broken row
 * names itself.
 */
#include "core/groups/path_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pane::detail::path_text {
namespace {

struct OneCase {
  const char* path;
  const char* expected;
};

TEST(PathTextTest, Normalize) {
  // Trace of "a//b/./c/..": the empty and "." segments drop out to give a/b/c, then ".." pops c,
  // giving "a/b". Above the root ".." is dropped ("/a/../../b" gives "/b"), but a relative path
  // keeps leading ".." ("a/../.." gives ".."). An empty result becomes ".".
  const OneCase cases[] = {
      {"", "."},        {".", "."},        {"./", "."},
      {"/", "/"},       {"//", "/"},       {"a//b/./c/..", "a/b"},
      {"a/b/", "a/b"},  {"/../x/", "/x"},  {"/a/../../b", "/b"},
      {"../a", "../a"}, {"a/../..", ".."}, {"../../a/../b", "../../b"},
      {"a/..", "."},    {"...", "..."},    {"a/.b/..c", "a/.b/..c"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize(c.path), c.expected) << c.path;
}

TEST(PathTextTest, DirnameBasenameExtname) {
  struct Case {
    const char* path;
    const char* dirname;
    const char* basename;
    const char* extname;
  };
  // Trailing slashes are ignored before splitting, so "/a/b/" has dirname "/a" and basename "b".
  // extname is the text after the last dot of the basename, without the dot. It is empty when the
  // dot starts (".bashrc") or ends ("name.") the name, and a dot in a folder ("b.d") does not
  // count. dirname does not normalize: "//a//b" keeps "//a".
  const Case cases[] = {
      {"", ".", "", ""},
      {"/", "/", "", ""},
      {"a", ".", "a", ""},
      {"/a", "/", "a", ""},
      {"/a/b/", "/a", "b", ""},
      {"a/b.txt", "a", "b.txt", "txt"},
      {"/x/archive.tar.gz", "/x", "archive.tar.gz", "gz"},
      {"//a//b", "//a", "b", ""},
      {"/home/.bashrc", "/home", ".bashrc", ""},
      {"name.", ".", "name.", ""},
      {"..", ".", "..", ""},
      {"/a/b.d/c", "/a/b.d", "c", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dirname(c.path), c.dirname) << c.path;
    EXPECT_EQ(basename(c.path), c.basename) << c.path;
    EXPECT_EQ(extname(c.path), c.extname) << c.path;
  }
}

TEST(PathTextTest, BasenameStripsAGivenExtension) {
  struct Case {
    const char* path;
    std::optional<std::string_view> ext;
    const char* expected;
  };
  // The extension may be given with or without its dot, and may span several dots ("tar.gz"). Null
  // or empty leaves the basename unchanged.
  const Case cases[] = {
      {"/d/report.pdf", "pdf", "report"},
      {"/d/report.pdf", ".pdf", "report"},
      {"/d/report.pdf", "txt", "report.pdf"},
      {"/d/report.pdf", "", "report.pdf"},
      {"/d/.pdf", "pdf", ".pdf"},  // the suffix alone is a name, not an extension
      {"/d/xpdf", "pdf", "xpdf"},  // only a whole extension is taken
      {"/d/a.tar.gz", "tar.gz", "a"},
      {"/d/report.pdf", std::nullopt, "report.pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(basename(c.path, c.ext), c.expected) << c.path << " " << c.ext.value_or("(none)");
  }
}

// A path counts as absolute without being normalized first, and "~" is not expanded.
TEST(PathTextTest, IsAbsolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/a/../b"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("./a"));
  EXPECT_FALSE(is_absolute("~/a"));
}

TEST(PathTextTest, JoinAndResolve) {
  struct Case {
    std::vector<std::string> parts;
    const char* joined;
    const char* resolved;  // from the current folder "/work/here"
  };
  // join drops empty parts and normalizes, and a part starting with "/" is appended like any other
  // ("a","/b","c" gives a/b/c). resolve restarts from such a part, giving /b/c. A relative result
  // is placed under "/work/here": "a","../../b" joins to "../b" and resolves to /work/b.
  const Case cases[] = {
      {{}, ".", "/work/here"},
      {{"", ""}, ".", "/work/here"},
      {{"a", "b"}, "a/b", "/work/here/a/b"},
      {{"a", "", "b/"}, "a/b", "/work/here/a/b"},
      {{"a", "/b", "c"}, "a/b/c", "/b/c"},
      {{"/a", "../..", "c"}, "/c", "/c"},
      {{"a", "../../b"}, "../b", "/work/b"},
      {{"/x", "/y"}, "/x/y", "/y"},
      {{"/x", "./"}, "/x", "/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join(c.parts), c.joined) << ::testing::PrintToString(c.parts);
    EXPECT_EQ(resolve(c.parts, "/work/here"), c.resolved) << ::testing::PrintToString(c.parts);
  }
}

}  // namespace
}  // namespace pane::detail::path_text

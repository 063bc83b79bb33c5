#include <gtest/gtest.h>

#include "gtk/gtk_downloads.h"

namespace pane::gtk {
namespace {

struct ProposalCase {
  const char* folder;
  const char* suggested;
  const char* expected;
};

// Runs the single test once for each ProposalCase listed below.
class ProposedDestinationTest : public ::testing::TestWithParam<ProposalCase> {};

TEST_P(ProposedDestinationTest, JoinsTheFileName) {
  const auto& c = GetParam();
  EXPECT_EQ(proposed_destination(c.folder, c.suggested).string(), c.expected);
}

// An empty name, "." or ".." has no last file-name component, so the result is the folder with a
// trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Names, ProposedDestinationTest,
    ::testing::Values(ProposalCase{"/home/u/Downloads", "report.pdf",
                                   "/home/u/Downloads/report.pdf"},
                      ProposalCase{"/tmp", "报告 1.pdf", "/tmp/报告 1.pdf"},
                      // Only the last component: the name can never leave the folder.
                      ProposalCase{"/tmp", "../../etc/passwd", "/tmp/passwd"},
                      // No name: the proposal has no file name, so the shell's next rule applies.
                      ProposalCase{"/tmp", "", "/tmp/"}, ProposalCase{"/tmp", "..", "/tmp/"},
                      ProposalCase{"/tmp", ".", "/tmp/"}));

TEST(DestinationUri, AbsolutePathsRoundTrip) {
  // A space, "#", "%", and raw bytes that are not UTF-8 must all survive the trip, so escaping in
  // the URI must be reversible byte for byte.
  for (const char* path : {"/tmp/a.pdf", "/tmp/with space/报告#1%.pdf", "/tmp/\xff\xfe.bin"}) {
    auto uri = destination_uri(path);
    ASSERT_TRUE(uri) << path;
    // rfind from position 0 finds only a match at the start, so this checks the prefix.
    EXPECT_EQ(uri->rfind("file:///", 0), 0u) << *uri;
    EXPECT_EQ(destination_path(uri->c_str()), std::filesystem::path(path)) << *uri;
  }
}

TEST(DestinationUri, RelativePathIsRefused) {
  EXPECT_FALSE(destination_uri("a.pdf"));
  EXPECT_FALSE(destination_uri(""));
}

TEST(DestinationPath, ReportedForms) {
  EXPECT_EQ(destination_path("/tmp/plain.bin"), std::filesystem::path("/tmp/plain.bin"));
  // Percent escapes in a file URI are decoded, so %20 becomes a space.
  EXPECT_EQ(destination_path("file:///tmp/a%20b.bin"), std::filesystem::path("/tmp/a b.bin"));
  EXPECT_FALSE(destination_path(nullptr));
  EXPECT_FALSE(destination_path(""));
  // A URI with an authority but no path is refused.
  EXPECT_FALSE(destination_path("file://host-only-no-path"));
}

}  // namespace
}  // namespace pane::gtk

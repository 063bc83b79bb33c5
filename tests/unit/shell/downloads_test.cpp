/*
 * Exercises the download handler's save-dialog flow against a fake platform. Each request builds a
 * download event and lets handle_download_event show a dialog answered from a queue. It then reads
 * back the destination the handler wrote into the event. The remembered folder lives in two
 * process-wide places: a value in memory from last_download_dir() and a text file named by
 * download_dir_file(). The fixture therefore resets that state before and after each test. Tests
 * check where the dialog starts, what name it proposes, what is remembered, and how the file is
 * written, including when writing fails or the disk is full.
 */
#include "lib/downloads.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fake_platform.h"
#include "lib/download_state.h"
#include "pane/testing/mock_runtime.h"

namespace morvo {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// Returns the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Dereferences the parse result without a check, so it is only given addresses that parse.
pane::Url url(std::string_view text) { return *pane::Url::parse(text); }

class DownloadsTest : public ::testing::Test {
 protected:
  // scoped_ installs platform_ as the active platform for the fixture's lifetime. It is declared
  // after platform_, so it is built after it and destroyed before it.
  DownloadsTest() : scoped_(platform_) {
    reset_download_state_for_testing();
    platform_.temp = temp_ / "tmp";
    std::filesystem::create_directories(platform_.temp);
    std::filesystem::create_directories(downloads_);
    std::filesystem::create_directories(other_);
  }
  ~DownloadsTest() override { reset_download_state_for_testing(); }

  // The state setup_app leaves behind in a fresh profile.
  void start_fresh_profile() {
    last_download_dir().set_once(downloads_);
    download_dir_file().set_once(state_file_);
  }

  // Each call uses a fresh mock app and the main window's web view. The handler may replace the
  // event's destination with the dialog's choice, and that destination is read back only when the
  // handler agrees to proceed. With no answer queued the dialog acts as cancelled, which the
  // cancel test relies on.
  std::optional<std::filesystem::path> request(const std::filesystem::path& destination,
                                               std::string_view address) {
    pane::WebDownloadEvent event = pane::DownloadRequested{url(address), destination};
    pane::testing::MockApp app;
    const bool proceed = handle_download_event(pane::WebView(app.handle(), "main"), event);
    if (!proceed) return std::nullopt;
    return std::get<pane::DownloadRequested>(event).destination;
  }

  TempDir temp_;
  FakePlatform platform_;
  pane::ScopedPlatform scoped_;
  std::filesystem::path downloads_ = temp_ / "Downloads";
  std::filesystem::path other_ = temp_ / "Other Folder";
  std::filesystem::path state_file_ =
      temp_ / "data" / "com.morvo.desktop" / "last-download-dir.txt";
};

struct NameCase {
  const char* destination;
  const char* url;
  const char* proposed;
};

class ProposedNameTest : public ::testing::TestWithParam<NameCase> {};

// The name comes from the destination's file name when it has one, otherwise from the address's
// last path segment, otherwise from a fixed fallback.
TEST_P(ProposedNameTest, PicksTheFirstNameThatExists) {
  const auto& c = GetParam();
  EXPECT_EQ(proposed_file_name(c.destination, url(c.url)), c.proposed);
}

// Traced cases. A destination of report.pdf wins over the address's x.pdf. A percent-encoded
// segment is kept encoded. A destination ending in a slash has no file name, so a.pdf comes from
// the address. An address ending in a slash, a data address and a blob address all fall back to
// the fixed name.
INSTANTIATE_TEST_SUITE_P(
    Names, ProposedNameTest,
    ::testing::Values(NameCase{"/home/u/Downloads/report.pdf", "https://www.morvopdf.com/get/x.pdf",
                               "report.pdf"},
                      NameCase{"", "https://www.morvopdf.com/files/%E6%8A%A5%E5%91%8A.pdf",
                               "%E6%8A%A5%E5%91%8A.pdf"},
                      NameCase{"/home/u/Downloads/", "https://www.morvopdf.com/files/a.pdf",
                               "a.pdf"},
                      NameCase{"", "https://www.morvopdf.com/files/", "MorvoPDF下载文件"},
                      NameCase{"", "data:application/pdf;base64,AAAA", "MorvoPDF下载文件"},
                      NameCase{"", "blob:https://www.morvopdf.com/1234", "MorvoPDF下载文件"}));

TEST_F(DownloadsTest, FirstDownloadOpensInDownloadsAndRemembersTheChoice) {
  start_fresh_profile();
  // The fake dialog returns this queued answer when it is shown.
  platform_.dialog_answers.push_back(other_ / "report.pdf");

  EXPECT_EQ(request(downloads_ / "report.pdf", "https://www.morvopdf.com/r.pdf"),
            other_ / "report.pdf");
  ASSERT_EQ(platform_.dialogs_shown.size(), 1u);
  EXPECT_EQ(platform_.dialogs_shown[0].title, "保存下载文件");
  EXPECT_EQ(platform_.dialogs_shown[0].start_folder, downloads_);
  EXPECT_EQ(platform_.dialogs_shown[0].proposed_name, "report.pdf");

  // The chosen file's parent folder is remembered in memory and written to the state file.
  EXPECT_EQ(last_download_dir().copy(), other_);
  EXPECT_EQ(read_file(state_file_), other_.string());  // no line end, no byte-order mark

  // The next dialog of the same run opens there.
  platform_.dialog_answers.push_back(other_ / "b.pdf");
  request(downloads_ / "b.pdf", "https://www.morvopdf.com/b.pdf");
  // The start folder now comes from memory, not from the fresh-profile value.
  EXPECT_EQ(platform_.dialogs_shown[1].start_folder, other_);
}

// The engine keeps an opaque path's space ("data:text/plain,hello world"); such a download is a
// URL like any other and reaches the dialog.
TEST_F(DownloadsTest, ADataUrlWithASpaceReachesTheDialog) {
  start_fresh_profile();
  platform_.dialog_answers.push_back(other_ / "hello.txt");
  // An empty destination leaves the name to the address, and a data address has no usable segment,
  // so the fallback name is proposed.
  EXPECT_EQ(request("", "data:text/plain,hello world"), other_ / "hello.txt");
  ASSERT_EQ(platform_.dialogs_shown.size(), 1u);
  EXPECT_EQ(platform_.dialogs_shown[0].proposed_name, "MorvoPDF下载文件");
}

TEST_F(DownloadsTest, CancelCancelsAndRemembersNothing) {
  start_fresh_profile();
  // No answer is queued, so the dialog is cancelled and the download does not proceed.
  EXPECT_EQ(request(downloads_ / "x.pdf", "https://www.morvopdf.com/x.pdf"), std::nullopt);
  EXPECT_EQ(last_download_dir().copy(), downloads_);
  EXPECT_FALSE(std::filesystem::exists(state_file_));
}

TEST_F(DownloadsTest, RootFolderKeepsItsSeparator) {
  start_fresh_profile();
  platform_.dialog_answers.push_back(std::filesystem::path("/x.pdf"));
  request(downloads_ / "x.pdf", "https://www.morvopdf.com/x.pdf");
  // The parent of /x.pdf is the root folder, and it is remembered as / rather than as an empty
  // path.
  EXPECT_EQ(last_download_dir().copy(), std::filesystem::path("/"));
  EXPECT_EQ(read_file(state_file_), "/");
}

TEST_F(DownloadsTest, ChoiceWithoutParentIsUsedUnremembered) {
  start_fresh_profile();
  platform_.dialog_answers.push_back(std::filesystem::path("bare.pdf"));
  // bare.pdf has an empty parent path, so the choice is returned but neither memory nor the file
  // changes.
  EXPECT_EQ(request("", "https://www.morvopdf.com/bare.pdf"), std::filesystem::path("bare.pdf"));
  EXPECT_EQ(last_download_dir().copy(), downloads_);
  EXPECT_FALSE(std::filesystem::exists(state_file_));
}

TEST_F(DownloadsTest, UnsetFolderStartsInTempAndStaysUnsetButTheFileIsWritten) {
  download_dir_file().set_once(state_file_);
  platform_.dialog_answers.push_back(other_ / "a.pdf");
  request("", "https://www.morvopdf.com/a.pdf");
  // With no remembered folder in memory, the dialog starts in the platform's temp folder.
  EXPECT_EQ(platform_.dialogs_shown.at(0).start_folder, platform_.temp);
  EXPECT_EQ(last_download_dir().copy(), std::nullopt);
  EXPECT_EQ(read_file(state_file_), other_.string());
}

TEST_F(DownloadsTest, DeletedDataFolderIsRecreated) {
  start_fresh_profile();
  // The fixture creates the Downloads and other folders but not the data folder, so the write must
  // create the missing parent folders.
  ASSERT_FALSE(std::filesystem::exists(state_file_.parent_path()));
  platform_.dialog_answers.push_back(other_ / "a.pdf");
  request("", "https://www.morvopdf.com/a.pdf");
  EXPECT_EQ(read_file(state_file_), other_.string());
}

TEST_F(DownloadsTest, WriteFailureIsIgnoredAndMemoryStillUpdated) {
  start_fresh_profile();
  // A folder where the file should be makes every write fail.
  std::filesystem::create_directories(state_file_);
  platform_.dialog_answers.push_back(other_ / "a.pdf");
  EXPECT_EQ(request("", "https://www.morvopdf.com/a.pdf"), other_ / "a.pdf");
  EXPECT_EQ(last_download_dir().copy(), other_);
  // The planted folder is left in place.
  EXPECT_TRUE(std::filesystem::is_directory(state_file_));
}

// Fills a file system until a write fails for want of space.
void fill(const std::filesystem::path& filler) {
  // Blocks of 4096 bytes are written and flushed one at a time, so the loop stops at the first
  // block the file system refuses.
  std::ofstream out(filler, std::ios::binary);
  const std::string block(4096, 'x');
  while (out.write(block.data(), block.size()) && out.flush()) {
  }
}

// The child prints what it found and the parent matches that line. The file still holds the first
// folder, the download proceeds, and memory holds the new folder. The folder holds only the state
// file and the filler, so no other file is left behind.
TEST_F(DownloadsTest, FailedRewriteLeavesThePreviousFileWhole) {
  // The state folder becomes a small private tmpfs that is then filled, so the rewrite fails in
  // its write for root too. The mount lives in a child's own mount namespace.
  EXPECT_EXIT(
      {
        const auto folder = state_file_.parent_path();
        std::filesystem::create_directories(folder);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("morvo-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
          // Exit code 2 marks a failed setup, apart from 3 for a bad first write and 0 for a
          // completed run.
          std::perror("private tmpfs");
          std::_Exit(2);
        }
        start_fresh_profile();
        platform_.dialog_answers.push_back(other_ / "a.pdf");
        request("", "https://www.morvopdf.com/a.pdf");
        if (read_file(state_file_) != other_.string()) std::_Exit(3);

        fill(folder / "filler");
        platform_.dialog_answers.push_back(downloads_ / "b.pdf");
        const bool proceeds = request("", "https://www.morvopdf.com/b.pdf") == downloads_ / "b.pdf";
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
          // Counts every entry in the state folder; any entry beyond the state file and the filler
          // raises the count above two.
          ++entries;
        }
        std::fprintf(stderr, "content=[%s] proceeds=%d memory=%d entries=%zu\n",
                     read_file(state_file_).c_str(), proceeds,
                     last_download_dir().copy() == downloads_, entries);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "content=\\[" + other_.string() + "\\] proceeds=1 memory=1 entries=2\n");
}

TEST_F(DownloadsTest, InvalidUnicodeIsWrittenLossily) {
  start_fresh_profile();
  std::filesystem::path odd = temp_ / "bad\xff";
  std::filesystem::create_directories(odd);
  platform_.dialog_answers.push_back(odd / "a.pdf");
  request("", "https://www.morvopdf.com/a.pdf");
  // The folder name ends in a byte that is not valid UTF-8. The name is still written, with that
  // byte replaced in the text.
  EXPECT_EQ(read_file(state_file_), (temp_ / "bad").string() + "\xef\xbf\xbd");
}

TEST_F(DownloadsTest, FinishedIsAcknowledged) {
  pane::WebDownloadEvent event =
      pane::DownloadFinished{url("https://www.morvopdf.com/a"), {}, false};
  pane::testing::MockApp app;
  // A finished event is accepted without showing any dialog.
  EXPECT_TRUE(handle_download_event(pane::WebView(app.handle(), "main"), event));
  EXPECT_TRUE(platform_.dialogs_shown.empty());
}

}  // namespace
}  // namespace morvo

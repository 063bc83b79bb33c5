/*
 * Covers how the remembered download folder is loaded at start-up and how setup_app builds the
 * main window. The loading fixture points a fake platform's Downloads, data and temp folders into
 * a temporary tree. read_download_folder_state derives the state file's path from the app
 * identifier and returns it with the folder the first save dialog should start in. A remembered
 * folder is used only when the file is a small readable text file whose trimmed content names an
 * existing folder. Every other case falls back to Downloads, or to temp when there is no Downloads
 * folder. setup_app loads that state into the process-wide download state and creates the main
 * window.
 */
#include "lib/setup_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fstream>

#include "case_name.h"
#include "fake_platform.h"
#include "lib/download_folder_loading.h"
#include "lib/download_state.h"
#include "lib/shell_constants.h"
#include "lib/titlebar_script.h"
#include "pane/testing/mock_runtime.h"
#include "without_dac_override.h"

namespace morvo {
namespace {

using testing::FakePlatform;
using testing::TempDir;

// Creates the parent folders first and writes the text as given, with no line end added.
void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class DownloadFolderLoadingTest : public ::testing::Test {
 protected:
  // The data folder is only named, not created, so tests can check that loading creates nothing.
  DownloadFolderLoadingTest() : scoped_(platform_) {
    platform_.temp = temp_ / "tmp";
    platform_.folders[pane::KnownFolder::downloads] = downloads_;
    platform_.folders[pane::KnownFolder::data] = temp_ / "data";
    for (const auto& dir : {platform_.temp, downloads_, remembered_}) {
      std::filesystem::create_directories(dir);
    }
  }

  // Each call reads the file anew, through a path resolver built from id_.
  DownloadFolderState load() { return read_download_folder_state(pane::PathResolver(id_)); }
  std::filesystem::path state_file() const {
    return temp_ / "data" / id_ / "last-download-dir.txt";
  }

  TempDir temp_;
  FakePlatform platform_;
  pane::ScopedPlatform scoped_;
  std::string id_ = "com.morvo.desktop";
  std::filesystem::path downloads_ = temp_ / "Downloads";
  std::filesystem::path remembered_ = temp_ / "Saved Here";
};

TEST_F(DownloadFolderLoadingTest, FirstRunUsesDownloads) {
  auto state = load();
  EXPECT_EQ(state.file, state_file());
  EXPECT_EQ(state.initial, downloads_);
  EXPECT_FALSE(std::filesystem::exists(state_file().parent_path())) << "nothing is created";
}

struct FileCase {
  const char* name;
  std::string content;
  bool uses_remembered;
};

class RememberedFileTest : public DownloadFolderLoadingTest,
                           public ::testing::WithParamInterface<FileCase> {};

TEST_P(RememberedFileTest, TrimsWhiteSpaceAndRequiresAnExistingFolder) {
  const auto& c = GetParam();
  std::string content = c.content;
  // Replaces every $DIR with the remembered folder. The search restarts from the beginning each
  // time, and it ends because the folder path contains no $DIR.
  for (auto pos = content.find("$DIR"); pos != std::string::npos; pos = content.find("$DIR")) {
    content.replace(pos, 4, remembered_.string());
  }
  write_file(state_file(), content);
  auto state = load();
  EXPECT_EQ(state.initial, c.uses_remembered ? remembered_ : downloads_) << c.name;
  std::ifstream in(state_file(), std::ios::binary);
  // Loading only reads: the file keeps exactly the text that was written.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << "file unchanged";
}

// Traced cases. Leading and trailing ASCII and Unicode white space is trimmed, so the first four
// cases name the folder. A leading byte-order mark is not trimmed, so that path no longer matches.
// Empty or blank content, an invalid byte and a folder that does not exist all fall back to
// Downloads.
INSTANTIATE_TEST_SUITE_P(
    Contents, RememberedFileTest,
    ::testing::Values(FileCase{"exact", "$DIR", true}, FileCase{"line break", "$DIR\n", true},
                      FileCase{"crlf and spaces", "  $DIR \r\n", true},
                      FileCase{"unicode white space", "\u3000\u00a0$DIR\u2029\u0085", true},
                      FileCase{"byte-order mark", "\ufeff$DIR", false},
                      FileCase{"empty", "", false}, FileCase{"only spaces", " \n\t", false},
                      FileCase{"invalid utf-8", "$DIR\xff", false},
                      FileCase{"deleted folder", "$DIR/gone", false}),
    testing::CaseName());

// Whatever is found at the file's path, the start goes on with the Downloads folder: no throw,
// no wait on a FIFO, no unbounded read.
struct PlantedCase {
  const char* name;
  // Puts something at the state file's path; the second argument is the remembered folder, for
  // cases that need it.
  void (*plant)(const std::filesystem::path& file, const std::filesystem::path& remembered);
  bool uses_remembered;
};

class PlantedFileTest : public DownloadFolderLoadingTest,
                        public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedFileTest, AnythingButASmallTextFileIsUnreadable) {
  const auto& c = GetParam();
  // Only the parent folder is made, so each plant function decides what sits at the path.
  std::filesystem::create_directories(state_file().parent_path());
  c.plant(state_file(), remembered_);
  DownloadFolderState state;
  {
    // Root reads past permissions; without that power a mode-000 file is unreadable for it too.
    testing::WithoutDacOverride as_a_user;
    state = load();
  }
  EXPECT_EQ(state.initial, c.uses_remembered ? remembered_ : downloads_) << c.name;
  EXPECT_EQ(state.file, state_file());
}

// 64 × 1024 = 65536 bytes. A file of exactly this size is read, and one byte more is refused.
constexpr std::size_t kBound = 64 * 1024;

void padded_to(const std::filesystem::path& file, const std::filesystem::path& dir,
               std::size_t size) {
  std::string text = dir.string();
  // Pads with spaces, which trimming removes, so the file's size changes while the named folder
  // stays the same.
  text.resize(size, ' ');
  write_file(file, text);
}

// Traced cases that fall back to Downloads: a directory, a FIFO, a link to an endless device, a
// link to a folder, a self-loop, content one byte past the bound, a sparse file of 512 << 20 =
// 536870912 bytes, a NUL inside or after the path, a mode-000 file and non-text bytes. A link to a
// regular file is followed, and a file of exactly kBound bytes is read.
INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedFileTest,
    ::testing::Values(
        PlantedCase{"directory",
                    [](const auto& file, const auto&) { std::filesystem::create_directory(file); },
                    false},
        PlantedCase{
            "fifo",
            [](const auto& file, const auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
            false},
        PlantedCase{"link to dev zero",
                    [](const auto& file, const auto&) {
                      std::filesystem::create_symlink("/dev/zero", file);
                    },
                    false},
        PlantedCase{"link to a folder",
                    [](const auto& file, const auto& dir) {
                      // The link leads to the remembered folder, but at the state file's path it
                      // is a directory and is refused.
                      std::filesystem::create_directory_symlink(dir, file);
                    },
                    false},
        PlantedCase{
            "link loop",
            [](const auto& file, const auto&) { std::filesystem::create_symlink(file, file); },
            false},
        PlantedCase{"link to the real file",
                    [](const auto& file, const auto& dir) {
                      write_file(file.string() + ".real", dir.string());
                      std::filesystem::create_symlink(file.string() + ".real", file);
                    },
                    true},
        PlantedCase{"at the bound",
                    [](const auto& file, const auto& dir) { padded_to(file, dir, kBound); }, true},
        PlantedCase{"past the bound",
                    [](const auto& file, const auto& dir) { padded_to(file, dir, kBound + 1); },
                    false},
        PlantedCase{"half a gigabyte, sparse",
                    [](const auto& file, const auto& dir) {
                      padded_to(file, dir, 64);
                      // Extends the 64-byte file to 512 MiB; the added part reads as zero bytes.
                      std::filesystem::resize_file(file, std::uintmax_t{512} << 20);
                    },
                    false},
        PlantedCase{"nul inside the path",
                    [](const auto& file, const auto& dir) {
                      // The text before the NUL names an existing folder, so the NUL must not be
                      // treated as the end of the path.
                      write_file(file, dir.string() + std::string(1, '\0') + "/does-not-exist");
                    },
                    false},
        PlantedCase{"nul at the end",
                    [](const auto& file, const auto& dir) {
                      write_file(file, dir.string() + std::string(1, '\0'));
                    },
                    false},
        PlantedCase{"unreadable",
                    [](const auto& file, const auto& dir) {
                      write_file(file, dir.string());
                      ASSERT_EQ(::chmod(file.c_str(), 0), 0);
                    },
                    false},
        PlantedCase{"binary",
                    [](const auto& file, const auto&) {
                      write_file(file, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18));
                    },
                    false}),
    testing::CaseName());

// The file names a regular file inside the folder, not a folder, so it is refused.
TEST_F(DownloadFolderLoadingTest, FileNamingAFileIsIgnored) {
  write_file(remembered_ / "a.pdf", "x");
  write_file(state_file(), (remembered_ / "a.pdf").string());
  EXPECT_EQ(load().initial, downloads_);
}

TEST_F(DownloadFolderLoadingTest, LinkToAFolderKeepsTheLinkPath) {
  std::filesystem::create_directory_symlink(remembered_, temp_ / "link");
  write_file(state_file(), (temp_ / "link").string());
  // The link's own path is returned, not the folder it points to.
  EXPECT_EQ(load().initial, temp_ / "link");
}

TEST_F(DownloadFolderLoadingTest, RelativePathIsTestedAgainstTheWorkingFolder) {
  const auto previous = std::filesystem::current_path();
  // The working folder is process-wide, so it is restored right after loading, before any check
  // runs.
  std::filesystem::current_path(temp_.path());
  write_file(state_file(), "Saved Here\n");
  auto state = load();
  std::filesystem::current_path(previous);
  // Saved Here plus a line end is trimmed and returned as a relative path, not made absolute.
  EXPECT_EQ(state.initial, std::filesystem::path("Saved Here"));
}

TEST_F(DownloadFolderLoadingTest, NoDownloadsFolderFallsBackToTemp) {
  platform_.folders.erase(pane::KnownFolder::downloads);
  EXPECT_EQ(load().initial, platform_.temp);
}

TEST_F(DownloadFolderLoadingTest, NoDataFolderUsesTheTempFolder) {
  platform_.folders.erase(pane::KnownFolder::data);
  // Without a data folder the file moves under temp, into a fixed morvo-desktop folder rather than
  // one named after the identifier.
  write_file(platform_.temp / "morvo-desktop" / "last-download-dir.txt", remembered_.string());
  auto state = load();
  EXPECT_EQ(state.file, platform_.temp / "morvo-desktop" / "last-download-dir.txt");
  EXPECT_EQ(state.initial, remembered_);
}

// --- the hook and the main window ------------------------------------------------------------

class SetupAppTest : public DownloadFolderLoadingTest {
 protected:
  // The base fixture has already installed the fake platform. app_ is optional so it can be built
  // here, with a context that carries id_.
  SetupAppTest() {
    reset_download_state_for_testing();
    pane::AppContext context;
    context.configuration.identifier = id_;
    app_.emplace(std::move(context));
  }
  ~SetupAppTest() override { reset_download_state_for_testing(); }
  std::optional<pane::testing::MockApp> app_;
};

// The same shared settings as a child window, but it starts at the site address and keeps its own
// title. The applied list ends with a new-window handler, and no title-change handler is set.
TEST_F(SetupAppTest, BuildsTheMainWindowWithTheShellSettingsInOrder) {
  ASSERT_TRUE(setup_app(app_->handle()));
  auto& runtime = app_->runtime();
  ASSERT_EQ(runtime.window_labels(), std::vector<std::string>{"main"});
  const auto& s = runtime.window("main")->settings;
  EXPECT_EQ(s.start_url.str(), "https://www.morvopdf.com/");
  EXPECT_EQ(s.title, "MorvoPDF");
  EXPECT_EQ(s.inner_size, (pane::Size{1360, 860}));
  EXPECT_EQ(s.min_inner_size, (pane::Size{980, 640}));
  EXPECT_FALSE(s.decorations);
  EXPECT_TRUE(s.centered);
  EXPECT_EQ(s.user_agent, "Mozilla/5.0 MORVODesktop/1.0.0");
  ASSERT_EQ(s.page_scripts.size(), 1u);
  EXPECT_EQ(s.page_scripts[0].source, titlebar_script());
  EXPECT_TRUE(s.page_scripts[0].main_frame_only);
  EXPECT_TRUE(s.navigation_handler);
  // Both the optional handler slot and the handler inside it must be set.
  EXPECT_TRUE(s.download_handler && *s.download_handler);
  EXPECT_TRUE(s.new_window_handler);
  EXPECT_FALSE(s.title_change_handler) << "the main window keeps its title";
  using W = pane::WindowSetting;
  EXPECT_EQ(s.applied, (std::vector<W>{W::title, W::size, W::min_size, W::frameless, W::centered,
                                       W::user_agent, W::page_script, W::navigation_handler,
                                       W::download_handler, W::new_window_handler}));
}

TEST_F(SetupAppTest, LoadsTheDownloadStateOnce) {
  // The file is written before setup_app runs, so setup must read it.
  write_file(state_file(), remembered_.string());
  ASSERT_TRUE(setup_app(app_->handle()));
  EXPECT_EQ(download_dir_file().get(), state_file());
  EXPECT_EQ(last_download_dir().copy(), remembered_);
}

TEST_F(SetupAppTest, WindowBuildErrorIsTheHooksError) {
  // The create failure's message comes back unchanged as setup_app's error.
  app_->runtime().fail_next_create = "no web view runtime";
  auto result = setup_app(app_->handle());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no web view runtime");
}

TEST_F(SetupAppTest, StartsTheShortcutScriptWithoutWaiting) {
  platform_.exe = "/opt/morvo/morvo-desktop";
  platform_.folders[pane::KnownFolder::desktop] = temp_ / "Desktop";
  ASSERT_TRUE(setup_app(app_->handle()));
  // Exactly one process is spawned once the executable path and the Desktop folder are known.
  EXPECT_EQ(platform_.spawned.size(), 1u);
}

}  // namespace
}  // namespace morvo

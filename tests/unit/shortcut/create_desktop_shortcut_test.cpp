// create_desktop_shortcut with the real /bin/sh script, in a temporary desktop folder.
#include "lib/desktop_shortcut.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "fake_platform.h"
#include "lib/desktop_entry.h"

// Declared for posix_spawn, so the waited-for child inherits the test's environment.
extern char** environ;

namespace morvo {
namespace {

using testing::FakePlatform;
using testing::TempDir;
namespace fs = std::filesystem;

// Starts processes for real: left running like the system's spawn does, or, where a test must
// know that the script has ended, run to completion.
class ProcessPlatform : public FakePlatform {
 public:
  // When false, spawning goes to the system platform and returns at once. When true, the process
  // is run to completion first, for tests where nothing appears on disk to poll for.
  bool wait_for_exit = false;

  // argv is recorded before either branch, so spawned counts hold in both modes.
  pane::Result<void> spawn_hidden_process(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    if (!wait_for_exit) return pane::system_platform().spawn_hidden_process(argv);
    std::vector<char*> args;
    // posix_spawn does no PATH search, so argv[0] must be a usable path, such as /bin/sh.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
      return pane::Error{"spawn failed"};
    }
    int status = 0;
    // The exit status is not inspected; only completion matters.
    waitpid(pid, &status, 0);
    return {};
  }
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A sorted set of entry names, used to prove that nothing besides the expected file, such as a
// temporary file, was left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename());
  return names;
}

// Polls every 5 ms for up to 20 s. The error_code overload makes a failed check count as absent
// instead of throwing.
bool wait_for(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ec;
  while (!fs::exists(path, ec)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class CreateDesktopShortcutTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: temp_, then platform_, then scoped_ installing
  // platform_, then the paths derived from temp_. The body can therefore use desktop_ and
  // program_.
  CreateDesktopShortcutTest() : scoped_(platform_) {
    fs::create_directories(desktop_);
    platform_.folders[pane::KnownFolder::desktop] = desktop_;
    platform_.exe = program_;
  }

  // The entry the program writes for the current fake program path.
  std::string expected_entry() const {
    // An uninstalled build points the entry at the source tree's 256-pixel icon.
    const std::string icon = MORVO_SOURCE_DIR "/icons/128x128@2x.png";
    // Derives the expected text with the same desktop_entry_text call, using the fake program path
    // and its parent folder. The icon is included only when the source-tree icon file exists.
    return *desktop_entry_text(pane::lossy_text(*platform_.exe),
                               pane::lossy_text(platform_.exe->parent_path()),
                               fs::exists(icon) ? std::optional(icon) : std::nullopt);
  }

  // The script runs in the background by default, so the entry's appearance is the only sign that
  // it finished.
  void create_and_wait() {
    create_desktop_shortcut();
    ASSERT_TRUE(wait_for(entry_)) << "no entry appeared in " << desktop_;
  }

  TempDir temp_;
  ProcessPlatform platform_;
  pane::ScopedPlatform scoped_;
  fs::path desktop_ = temp_ / "Desktop";
  fs::path entry_ = desktop_ / "MorvoPDF.desktop";
  fs::path program_ = temp_ / "opt/MorvoPDF/morvo-desktop";
};

// Exactly one process is started, and it is /bin/sh. The entry is owner-executable, and the folder
// holds nothing else.
TEST_F(CreateDesktopShortcutTest, WritesAnExecutableEntryWhenNoneExists) {
  create_and_wait();
  EXPECT_EQ(read_file(entry_), expected_entry());
  EXPECT_NE(fs::status(entry_).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(names_in(desktop_), std::set<std::string>{"MorvoPDF.desktop"});
  ASSERT_EQ(platform_.spawned.size(), 1u);
  EXPECT_EQ(platform_.spawned[0].at(0), "/bin/sh");
}

// Waiting for exit is required here because nothing new is expected to appear. Each item is
// rebuilt in a fresh desktop folder.
TEST_F(CreateDesktopShortcutTest, LeavesAnyExistingItemOfThatNameAlone) {
  platform_.wait_for_exit = true;
  const std::string foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/elsewhere\n";
  const fs::path target = temp_ / "missing-target";
  using Make = void (*)(const fs::path& entry, const std::string& text, const fs::path& target);
  const std::vector<std::pair<std::string, Make>> items = {
      {"an entry pointing elsewhere",
       [](const fs::path& e, const std::string& t, const fs::path&) { std::ofstream(e) << t; }},
      {"a dangling link", [](const fs::path& e, const std::string&,
                             const fs::path& to) { fs::create_symlink(to, e); }},
      {"a folder",
       [](const fs::path& e, const std::string&, const fs::path&) { fs::create_directory(e); }},
  };
  for (const auto& [name, make] : items) {
    fs::remove_all(desktop_);
    fs::create_directories(desktop_);
    make(entry_, foreign, target);
    create_desktop_shortcut();
    EXPECT_EQ(names_in(desktop_), std::set<std::string>{"MorvoPDF.desktop"}) << name;
    // Only a regular file has text to compare. The link and the folder are checked by kind and by
    // name only.
    if (fs::is_regular_file(entry_)) EXPECT_EQ(read_file(entry_), foreign) << name;
    EXPECT_EQ(fs::is_symlink(entry_), name == "a dangling link") << name;
    // The dangling link is never followed: its target is not created.
    EXPECT_FALSE(fs::exists(target)) << name;
  }
}

TEST_F(CreateDesktopShortcutTest, DeletedEntryIsMadeAgain) {
  create_and_wait();
  fs::remove(entry_);
  create_and_wait();
  EXPECT_EQ(read_file(entry_), expected_entry());
}

// The script checks only for the fixed file name, so a renamed copy does not stop a new entry, and
// the renamed one is left unchanged.
TEST_F(CreateDesktopShortcutTest, RenamedEntryGetsANewOneBesideIt) {
  create_and_wait();
  const fs::path renamed = desktop_ / "My PDF tool.desktop";
  fs::rename(entry_, renamed);
  create_and_wait();
  EXPECT_EQ(names_in(desktop_), (std::set<std::string>{"MorvoPDF.desktop", "My PDF tool.desktop"}));
  EXPECT_EQ(read_file(entry_), expected_entry());
  EXPECT_EQ(read_file(renamed), expected_entry());
}

// Each folder name carries shell quoting, substitution or option syntax. A command that ran would
// create the marker file.
TEST_F(CreateDesktopShortcutTest, HostileFolderNamesRunNothing) {
  platform_.wait_for_exit = true;
  const fs::path marker = temp_ / "pwned";
  const std::string m = marker.string();
  const std::vector<std::string> folders = {
      "$(touch " + m + ")",
      "`touch " + m + "`",
      "\"; touch " + m + "; \"",
      "'; touch " + m + "; '",
      "a b\\\" $(touch " + m + ") %f %%",
      "-n",
  };
  for (const auto& folder : folders) {
    // The same text as a program folder and as the desktop folder itself.
    fs::remove_all(desktop_);
    platform_.exe = temp_ / "opt" / folder / "morvo-desktop";
    // The desktop folder name also holds a line break, yet an entry is still written. Only a line
    // break in the program path stops creation, as the next test shows.
    const fs::path desktop = temp_ / ("Desk top " + folder + " \n $(touch " + m + ")");
    fs::create_directories(desktop);
    platform_.folders[pane::KnownFolder::desktop] = desktop;
    create_desktop_shortcut();

    const fs::path entry = desktop / "MorvoPDF.desktop";
    ASSERT_TRUE(fs::exists(entry)) << folder;
    EXPECT_EQ(read_file(entry), expected_entry()) << folder;
    EXPECT_EQ(names_in(desktop), std::set<std::string>{"MorvoPDF.desktop"}) << folder;
    EXPECT_FALSE(fs::exists(marker)) << folder;
    fs::remove_all(desktop);
  }
}

// The line break in the program path makes the call start no process and write nothing.
TEST_F(CreateDesktopShortcutTest, PathWithALineBreakMakesNothing) {
  platform_.exe = temp_ / "opt/two\nlines/morvo-desktop";
  create_desktop_shortcut();
  EXPECT_TRUE(platform_.spawned.empty());
  EXPECT_TRUE(names_in(desktop_).empty());
}

// The invalid byte goes through lossy_text, so both the quoted Exec path and the Path value carry
// replacement-character bytes in its place.
TEST_F(CreateDesktopShortcutTest, InvalidBytesReachTheEntryAsReplacementCharacters) {
  platform_.exe = temp_ /
                  "opt/bad\xFF"
                  "byte/morvo-desktop";
  create_and_wait();
  const std::string entry = read_file(entry_);
  EXPECT_NE(entry.find("bad\xEF\xBF\xBD"
                       "byte/morvo-desktop\"\n"),
            std::string::npos)
      << entry;
  EXPECT_NE(entry.find("Path=" +
                       (temp_ / "opt/bad\xEF\xBF\xBD"
                                "byte")
                           .string() +
                       "\n"),
            std::string::npos)
      << entry;
}

// The first call has no program path and the second has no desktop folder. Neither starts a
// process.
TEST_F(CreateDesktopShortcutTest, NothingWithoutAProgramPathOrADesktopFolder) {
  platform_.exe.reset();
  create_desktop_shortcut();
  platform_.exe = program_;
  platform_.folders.erase(pane::KnownFolder::desktop);
  create_desktop_shortcut();
  EXPECT_TRUE(platform_.spawned.empty());
  EXPECT_TRUE(names_in(desktop_).empty());
}

// The spawn error is absorbed inside create_desktop_shortcut, and nothing is written.
TEST_F(CreateDesktopShortcutTest, AFailedStartIsDropped) {
  struct FailingPlatform : FakePlatform {
    pane::Result<void> spawn_hidden_process(const std::vector<std::string>&) override {
      return pane::Error{"no /bin/sh"};
    }
  } failing;
  failing.exe = program_;
  failing.folders[pane::KnownFolder::desktop] = desktop_;
  pane::ScopedPlatform scoped(failing);
  create_desktop_shortcut();  // returns normally
  EXPECT_TRUE(names_in(desktop_).empty());
}

}  // namespace
}  // namespace morvo

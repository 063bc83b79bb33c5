// Where the guard lives and which folders it refuses to use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "single_instance_folder.h"

namespace pane::detail {
namespace {

namespace fs = std::filesystem;
using morvo::testing::FakePlatform;
using morvo::testing::TempDir;

// Returns all twelve mode bits, including set-id and sticky, of p itself; lstat makes a symbolic
// link report its own mode rather than its target's.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The user and group id that the root-only test gives the folder to.
constexpr uid_t kNobody = 65534;

// Candidates depend only on the platform's known folders. With neither home nor cache the call
// fails. With both, it offers a folder under the cache and then a hidden one in home. Once a
// runtime folder exists, only the runtime one is offered. The temp folder is set but must never
// appear.
TEST(GuardFolderPath, IsTheRuntimeFolderElseTheUsersCacheThenHomeNeverTemp) {
  TempDir tmp;
  FakePlatform fake;
  fake.temp = tmp / "tmp";
  ScopedPlatform scope(fake);
  using Paths = std::vector<fs::path>;

  EXPECT_FALSE(guard_folder_candidates("com.morvo.desktop").ok()) << "no folder of the user";

  fake.folders[KnownFolder::home] = tmp / "home";
  fake.folders[KnownFolder::cache] = tmp / "home" / ".cache";
  auto fallback = guard_folder_candidates("com.morvo.desktop");
  ASSERT_TRUE(fallback.ok());
  EXPECT_EQ(*fallback, (Paths{tmp / "home" / ".cache" / "com.morvo.desktop-instance",
                              tmp / "home" / ".com.morvo.desktop-instance"}));

  fake.folders[KnownFolder::runtime] = tmp / "run";
  auto in_runtime = guard_folder_candidates("com.morvo.desktop");
  ASSERT_TRUE(in_runtime.ok());
  EXPECT_EQ(*in_runtime, (Paths{tmp / "run" / "com.morvo.desktop"}));
}

// Candidates are tried in order. The planted folder has mode 0755 and is refused, so the second
// one is created with its missing parents, and both tmp/home and the guard itself end at 0700.
TEST(GuardFolder, TheFirstCandidateThatOpensIsUsedWithItsParentsMadePrivate) {
  TempDir tmp;
  const fs::path planted = tmp / "cache" / "guard";
  ASSERT_TRUE(fs::create_directories(planted));
  ASSERT_EQ(::chmod(planted.c_str(), 0755), 0);
  const fs::path fresh = tmp / "home" / "new" / "guard";
  auto folder = open_first_guard_folder({planted, fresh});
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  EXPECT_EQ(folder->path, fresh);
  EXPECT_EQ(mode_of(tmp / "home"), 0700u);
  EXPECT_EQ(mode_of(fresh), 0700u);

  // With only refused candidates the call fails, and its message carries the candidate's refusal
  // reason.
  auto none = open_first_guard_folder({planted});
  ASSERT_FALSE(none.ok());
  EXPECT_NE(none.error().message.find("its mode is not 0700"), std::string::npos);
}

TEST(GuardFolderPath, RefusesIdentifiersThatCannotNameOneFolder) {
  FakePlatform fake;
  ScopedPlatform scope(fake);
  // std::string with an explicit length keeps the embedded NUL; these names are checked while no
  // known folder is set.
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "a/b", "../x", std::string("a\0b", 3)}) {
    EXPECT_FALSE(guard_folder_candidates(bad).ok()) << bad;
  }
  fake.folders[KnownFolder::home] = "/home/someone";
  // Once home is set, "..x" must be accepted, so a leading pair of dots alone is no reason to
  // refuse.
  EXPECT_TRUE(guard_folder_candidates("..x").ok());
}

TEST(GuardFolder, IsCreatedWithMode0700WhateverTheUmask) {
  // The guard must be 0700 under umasks 0, 022 and 077. The old mask is restored before any
  // assertion can leave the loop.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    TempDir tmp;
    const mode_t old = ::umask(mask);
    auto folder = open_guard_folder(tmp / "guard");
    ::umask(old);
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(mode_of(tmp / "guard"), 0700u) << mask;
    EXPECT_EQ(folder->path, tmp / "guard");
    // dir holds an open descriptor of the folder, which guard_socket_address can use when the path
    // is too long.
    EXPECT_TRUE(folder->dir.valid());
  }
}

TEST(GuardFolder, AcceptsAnExistingFolderOfOursWithMode0700) {
  TempDir tmp;
  ASSERT_EQ(::mkdir((tmp / "guard").c_str(), 0700), 0);
  EXPECT_TRUE(open_guard_folder(tmp / "guard").ok());
}

// Each case plants something at the guard path. Every one must be refused with a message
// containing "refusing", and any folder a link points to must be neither created nor changed.
TEST(GuardFolder, RefusesWhatOthersCouldReadOrRedirect) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& guard, const fs::path& elsewhere)> make;
  };
  const std::vector<Case> cases = {
      {"a symbolic link to a good folder",
       [](const fs::path& guard, const fs::path& elsewhere) {
         ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
         fs::create_directory_symlink(elsewhere, guard);
       }},
      {"a dangling symbolic link",
       [](const fs::path& guard, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, guard);
       }},
      {"a folder open to the group and others",
       [](const fs::path& guard, const fs::path&) {
         ASSERT_EQ(::mkdir(guard.c_str(), 0700), 0);
         // chmod after mkdir sets the mode exactly, since mkdir's mode is reduced by the umask.
         ASSERT_EQ(::chmod(guard.c_str(), 0755), 0);
       }},
      {"a folder with the sticky bit",
       [](const fs::path& guard, const fs::path&) {
         ASSERT_EQ(::mkdir(guard.c_str(), 0700), 0);
         // Owner-only permission bits plus the sticky bit, so the refusal here requires the check
         // to look beyond the permission bits.
         ASSERT_EQ(::chmod(guard.c_str(), 01700), 0);
       }},
      {"a plain file",
       [](const fs::path& guard, const fs::path&) {
         const int fd = ::open(guard.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0700);
         ASSERT_GE(fd, 0);
         ::close(fd);
       }},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    c.make(tmp / "guard", tmp / "elsewhere");
    // Recorded before opening, so the checks below can tell whether the open created or touched
    // the link's target.
    const bool elsewhere_existed = fs::exists(tmp / "elsewhere");
    auto folder = open_guard_folder(tmp / "guard");
    ASSERT_FALSE(folder.ok()) << c.name;
    EXPECT_NE(folder.error().message.find("refusing"), std::string::npos) << c.name;
    // A link is never followed: nothing is made or changed where it points.
    EXPECT_EQ(fs::exists(tmp / "elsewhere"), elsewhere_existed) << c.name;
    if (elsewhere_existed) {
      // An existing target must stay empty and at 0700: the open neither wrote into it nor changed
      // its mode.
      EXPECT_TRUE(fs::is_empty(tmp / "elsewhere")) << c.name;
      EXPECT_EQ(mode_of(tmp / "elsewhere"), 0700u) << c.name;
    }
  }
}

TEST(GuardFolder, RefusesAFolderOfAnotherUser) {
  // Handing a folder to another user with chown needs root, so the test is skipped otherwise.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  TempDir tmp;
  ASSERT_EQ(::mkdir((tmp / "guard").c_str(), 0700), 0);
  ASSERT_EQ(::chown((tmp / "guard").c_str(), kNobody, kNobody), 0);
  auto folder = open_guard_folder(tmp / "guard");
  ASSERT_FALSE(folder.ok());
  EXPECT_NE(folder.error().message.find("another user"), std::string::npos);
}

// The full socket path goes in sun_path when it fits, otherwise a /proc/self/fd/ path through the
// folder's open descriptor. With a 120-character folder name the full path exceeds sun_path (108
// bytes on Linux), so the second round takes the descriptor form.
TEST(GuardSocketAddress, UsesThePathWhenItFitsElseTheFolderDescriptor) {
  TempDir tmp;
  const fs::path deep = tmp / std::string(120, 'd');
  ASSERT_TRUE(fs::create_directory(deep));
  for (const fs::path& where : {tmp.path(), deep}) {
    auto folder = open_guard_folder(where / "guard");
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    const sockaddr_un address = guard_socket_address(*folder, "s.sock");
    const std::string text = address.sun_path;
    // Strictly less than, which leaves room for the terminating NUL.
    const bool fits = (where / "guard" / "s.sock").string().size() < sizeof address.sun_path;
    EXPECT_EQ(text.starts_with("/proc/self/fd/"), !fits) << text;
    if (fits) {
      EXPECT_EQ(text, (where / "guard" / "s.sock").string());
    }

    // Either form reaches the same file.
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding through either address must create the socket file at the real path, which shows
    // that the descriptor form reaches the guard folder.
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    EXPECT_TRUE(fs::is_socket(where / "guard" / "s.sock"));
    ::close(s);
  }
}

}  // namespace
}  // namespace pane::detail

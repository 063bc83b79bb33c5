// The guard across real processes: the probe started as separate programs, with the runtime
// folder in a temporary folder of the test.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_platform.h"
#include "probe_process.h"
#include "single_instance_listener.h"
#include "single_instance_wire.h"

namespace pane::detail {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using morvo::testing::ProbeLaunch;
using morvo::testing::ProbeProcess;
using morvo::testing::TempDir;

// Names the guard folder under the runtime folder, so guard() is runtime_/kIdentifier. The same
// value reaches each probe through SI_PROBE_IDENTIFIER, so the test and the probes look at the
// same paths.
constexpr const char* kIdentifier = "com.morvo.desktop";
// Upper bound for each wait on a line or an exit. It costs time only when an expected line never
// comes, so it is kept generous for slow machines.
constexpr auto kLineWait = 10s;

// Uses lstat so that a symbolic link is examined itself, not its target. The mask keeps permission
// and special bits, e.g. 0700 for the guard folder. On a failed lstat the failure is recorded and
// the zeroed stat yields 0.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// A probe's role line split in two. ms stays -1 when no role line came.
struct Role {
  std::string name;
  long ms = -1;
};

// Takes the rest of the next "role " line and splits it at the first space, e.g. "first 12" gives
// {"first", 12}. When no line arrives within kLineWait, the name "(none)" makes every role
// comparison fail with a readable value.
Role role_of(ProbeProcess& p) {
  auto line = p.wait_for("role ", kLineWait);
  if (!line) return {"(none)", -1};
  const auto space = line->find(' ');
  return {line->substr(0, space), std::stol(line->substr(space + 1))};
}

// What a first instance reports for each handover it received: the later start's full argv and its
// working folder.
struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

// Lines with other prefixes are skipped but stay in lines(). The rest of the "second " line is
// JSON with "args" and "cwd". Returns nullopt when no such line arrives within the wait.
std::optional<SecondStart> next_second_start(ProbeProcess& first,
                                             std::chrono::milliseconds wait = kLineWait) {
  auto line = first.wait_for("second ", wait);
  if (!line) return std::nullopt;
  const auto json = nlohmann::json::parse(*line);
  return SecondStart{json.at("args").get<std::vector<std::string>>(),
                     json.at("cwd").get<std::string>()};
}

/// Connects to the first instance's socket as a client of our own.
class RawClient {
 public:
  // Copies the path into sun_path, cut to leave room for the terminating zero. connected() then
  // reports whether connect succeeded.
  explicit RawClient(const fs::path& socket)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socket.c_str(), sizeof a.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  // With MSG_NOSIGNAL, a peer that already closed makes send fail with an error instead of raising
  // SIGPIPE, which would end the whole test binary.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Half-closes the write side. The first instance then reads end-of-file, while this side can
  // still see whether it answers.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }
  /// True when the other side closed without answering within the wait.
  bool closed_unanswered(std::chrono::milliseconds wait) {
    // poll returns 1 when data or end-of-file is readable; a timeout or error gives false. recv
    // then returns 0 on an orderly close (true), or 1 when a byte was answered (false).
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
    char c;
    return ::recv(fd_, &c, 1, 0) <= 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Each test gets its own TempDir with a "run" folder as XDG_RUNTIME_DIR, so probes of different
// tests never share a guard.
class SingleInstanceProcessTest : public ::testing::Test {
 protected:
  // The runtime folder must exist before any probe starts. tmp_ and runtime_ are already built
  // when this body runs, because members are initialised in declaration order.
  SingleInstanceProcessTest() { fs::create_directory(runtime_); }

  fs::path guard() const { return runtime_ / kIdentifier; }

  // env_ is copied at each call, so a test that changes env_ affects only the probes it starts
  // afterwards.
  std::unique_ptr<ProbeProcess> start(std::vector<std::string> args = {},
                                      fs::path cwd = fs::path("/")) {
    ProbeLaunch launch;
    launch.args = std::move(args);
    launch.cwd = std::move(cwd);
    launch.env = env_;
    return std::make_unique<ProbeProcess>(launch);
  }

  /// A first instance that is up and listening.
  std::unique_ptr<ProbeProcess> start_first() {
    // The "first" argument tags this probe. ASSERT_* cannot be used in a function that returns a
    // value, so a wrong role is only recorded and the probe is still returned for cleanup.
    auto first = start({"first"});
    EXPECT_EQ(role_of(*first).name, "first");
    return first;
  }

  /// A later start that must hand over: its role, exit code 0, and nothing else said.
  void expect_handed_over(ProbeProcess& p) {
    EXPECT_EQ(role_of(p).name, "handed-over");
    auto end = p.wait_exit(kLineWait);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exit_code, 0);
    // lines() also holds the role line that wait_for consumed, so this count covers everything the
    // probe printed. Any extra output fails here.
    EXPECT_EQ(p.lines().size(), 3u) << "only the start, the role and the exit hook";
    EXPECT_EQ(p.lines().back(), "exit");
  }

  void expect_normal_end(ProbeProcess& p) {
    // Closing standard input is what ends a first instance normally. The final "exit" line shows
    // its exit hook ran before the process ended.
    p.close_input();
    auto end = p.wait_exit(kLineWait);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->exit_code, 0);
    EXPECT_EQ(p.lines().back(), "exit");
  }

  // Declaration order matters: runtime_ and env_ are computed from tmp_, so tmp_ must come first.
  TempDir tmp_;
  fs::path runtime_ = tmp_ / "run";
  // Tests and subclasses edit this map before calling start. A std::nullopt value removes the
  // variable from the probe's environment.
  std::map<std::string, std::optional<std::string>> env_ = {{"XDG_RUNTIME_DIR", runtime_.string()},
                                                            {"SI_PROBE_IDENTIFIER", kIdentifier}};
};

TEST_F(SingleInstanceProcessTest, ALaterStartHandsOverItsArgumentsAndFolderAndExitsZero) {
  auto first = start_first();
  const fs::path docs = tmp_ / "my docs ü";
  fs::create_directory(docs);
  // The first row has a space inside an argument and an empty argument. The second is an argv of
  // only the program. Together with the non-ASCII folder name, they check that nothing is lost or
  // merged on the way.
  const std::vector<std::vector<std::string>> later_args = {
      {"--open", "a b.pdf", ""},
      {},
  };
  for (const auto& args : later_args) {
    auto later = start(args, docs);
    expect_handed_over(*later);
    auto seen = next_second_start(*first);
    ASSERT_TRUE(seen.has_value());
    // The first instance sees the later start's whole argv with the program first, e.g. {program,
    // "--open", "a b.pdf", ""}.
    std::vector<std::string> expected{ProbeProcess::program().string()};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(seen->args, expected);
    EXPECT_EQ(seen->cwd, docs.string());
  }
  expect_normal_end(*first);
}

TEST_F(SingleInstanceProcessTest, AfterTheFirstEndsNormallyTheNextStartIsFirst) {
  auto first = start_first();
  expect_normal_end(*first);
  // After a normal end the socket file is gone, so this next start meets no leftover socket.
  EXPECT_FALSE(fs::exists(guard() / "instance.sock")) << "the socket goes with its instance";

  auto next = start_first();
  auto later = start({"later"});
  expect_handed_over(*later);
  EXPECT_TRUE(next_second_start(*next).has_value());
}

TEST_F(SingleInstanceProcessTest, AfterTheFirstIsKilledTheNextStartIsFirst) {
  auto first = start_first();
  // SIGKILL lets the probe run no cleanup, so its socket file stays. The assertion on it makes
  // sure this test really covers a stale socket that no one listens on.
  first->kill(SIGKILL);
  auto end = first->wait_exit(kLineWait);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->signal, SIGKILL);
  ASSERT_TRUE(fs::is_socket(guard() / "instance.sock")) << "a stale socket is left behind";

  auto next = start({"next"});
  // The next start must become first despite the leftover socket, and then serve a later start
  // itself.
  const Role role = role_of(*next);
  EXPECT_EQ(role.name, "first");
  auto later = start({"later"});
  expect_handed_over(*later);
  auto seen = next_second_start(*next);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->args.back(), "later");
}

TEST_F(SingleInstanceProcessTest, AHolderThatNeverListensLetsTheStartGoOnAfterTheWait) {
  // The test plays a holder itself: it makes the guard folder and takes the lock with flock, but
  // never creates a socket.
  ASSERT_EQ(::mkdir(guard().c_str(), 0700), 0);
  const int lock = ::open((guard() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

  auto p = start({"impatient"});
  const Role role = role_of(*p);
  EXPECT_EQ(role.name, "further");
  // ms is the probe's own measured time to decide. Both bounds together show that it waited for a
  // listener and then gave up, rather than going on at once or hanging.
  EXPECT_GE(role.ms, 1900) << "it waits for the holder to listen";
  EXPECT_LT(role.ms, 5000);
  // A "further" instance runs without the guard and so must not create a socket.
  EXPECT_FALSE(fs::exists(guard() / "instance.sock")) << "a further instance does not listen";
  expect_normal_end(*p);
  ::close(lock);
}

TEST_F(SingleInstanceProcessTest, AHolderThatListensLateStillGetsTheHandover) {
  // The holder took the lock a moment ago and is not listening yet.
  ASSERT_EQ(::mkdir(guard().c_str(), 0700), 0);
  const int lock = ::open((guard() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  auto p = start({"early"});
  // Waiting for the probe's "start" line means it is running while the lock is held. The 300 ms
  // sleep then makes the listener appear late.
  ASSERT_TRUE(p->wait_for("start", kLineWait).has_value());
  std::this_thread::sleep_for(300ms);

  // The test binds the socket at the guard path itself and serves it with the real
  // HandoverListener.
  UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, (guard() / "instance.sock").c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s.get(), 8), 0);
  std::vector<Handover> seen;
  auto listener =
      HandoverListener::create(std::move(s), [&](Handover h) { seen.push_back(std::move(h)); }, {});
  ASSERT_TRUE(listener.ok());
  // Nothing else runs the default GLib context, so this loop iterates it by hand for up to 5 s. It
  // sleeps 1 ms whenever nothing was dispatched, to avoid spinning.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args.back(), "early");
  const Role role = role_of(*p);
  EXPECT_EQ(role.name, "handed-over");
  // At least 250 ms shows the handover reached the socket only after it was bound late, not on the
  // probe's first try.
  EXPECT_GE(role.ms, 250);
  auto end = p->wait_exit(kLineWait);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->exit_code, 0);
  ::close(lock);
}

TEST_F(SingleInstanceProcessTest, TwentyStartsAtOnceLeaveExactlyOneFirstInstance) {
  constexpr int kStarts = 20;
  std::vector<std::unique_ptr<ProbeProcess>> probes;
  // All twenty are started before any role is read, so they compete for the guard at the same
  // time.
  for (int i = 0; i < kStarts; ++i) probes.push_back(start({"start-" + std::to_string(i)}));

  int first_index = -1;
  std::set<std::string> handed_over;
  for (int i = 0; i < kStarts; ++i) {
    // Roles are read in start order. Exactly one probe may be first; every other one must hand
    // over and exit with 0.
    const std::string role = role_of(*probes[i]).name;
    if (role == "first") {
      EXPECT_EQ(first_index, -1) << "a second first instance: start-" << i;
      first_index = i;
    } else {
      EXPECT_EQ(role, "handed-over") << "start-" << i;
      auto end = probes[i]->wait_exit(kLineWait);
      ASSERT_TRUE(end.has_value()) << "start-" << i;
      EXPECT_EQ(end->exit_code, 0) << "start-" << i;
      handed_over.insert("start-" + std::to_string(i));
    }
  }
  ASSERT_NE(first_index, -1);
  ProbeProcess& first = *probes[first_index];
  std::set<std::string> seen;
  // The first instance must report kStarts - 1 handovers. Nineteen reads that yield a set equal to
  // the nineteen handed-over names mean none was lost or repeated.
  for (int i = 0; i < kStarts - 1; ++i) {
    auto second = next_second_start(first);
    ASSERT_TRUE(second.has_value()) << "handovers seen: " << seen.size();
    seen.insert(second->args.back());
  }
  EXPECT_EQ(seen, handed_over);
  expect_normal_end(first);
}

TEST_F(SingleInstanceProcessTest, BadMessagesAreRefusedWithoutCallback) {
  auto first = start_first();
  // A header announcing a body as large as the whole limit.
  const std::string oversized = "PSI1" + std::string("\x00\x00\x01\x00", 4);
  // A valid message whose argv ends in "refused". Only a truncated copy is sent, and the output
  // check at the end shows it never reached the callback.
  const std::string good = encode_handover({"/", {"prog", "refused"}});
  struct Case {
    const char* name;
    std::string bytes;
    bool then_close;
  };
  const std::vector<Case> cases = {
      {"oversized, the header alone", oversized, false},
      {"oversized, with its body", oversized + std::string(32 * 1024, 'x'), false},
      {"cut short", good.substr(0, good.size() - 1), true},
      {"not a handover", "hello\n", false},
  };
  // Each case uses a fresh connection that the first instance must close without writing anything.
  // For the cut-short case, without end-of-file the decoder would just wait for more bytes;
  // shutdown turns it into an incomplete message.
  for (const auto& c : cases) {
    RawClient client(guard() / "instance.sock");
    ASSERT_TRUE(client.connected()) << c.name;
    client.send(c.bytes);
    if (c.then_close) client.finish_sending();
    EXPECT_TRUE(client.closed_unanswered(3s)) << c.name;
  }
  // A real start afterwards still hands over, so the refused clients left the listener working.
  auto later = start({"after"});
  expect_handed_over(*later);
  auto seen = next_second_start(*first);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->args.back(), "after") << "no callback for the refused messages";
  expect_normal_end(*first);
  for (const auto& line : first->lines()) EXPECT_EQ(line.find("refused"), std::string::npos);
}

TEST_F(SingleInstanceProcessTest, ASilentClientDoesNotHoldUpTheFirstInstance) {
  auto first = start_first();
  RawClient silent(guard() / "instance.sock");
  ASSERT_TRUE(silent.connected());
  // "PS" is only the start of a header, so the decoder for this connection keeps waiting. The
  // later start must still be served meanwhile.
  silent.send("PS");
  auto later = start({"while-silent"});
  const Role role = role_of(*later);
  EXPECT_EQ(role.name, "handed-over");
  auto seen = next_second_start(*first);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->args.back(), "while-silent");
  // With a zero wait, poll finds nothing to read, so the silent connection is still open and
  // unanswered.
  EXPECT_FALSE(silent.closed_unanswered(0ms)) << "still waiting for its message, unanswered";
  expect_normal_end(*first);
}

TEST_F(SingleInstanceProcessTest, GuardFilesArePrivateWhateverTheUmask) {
  // The probe inherits the umask in force when it is started, so it starts under umask 0. The
  // modes checked below show the guard sets its own permissions.
  const mode_t old = ::umask(0);
  auto first = start_first();
  ::umask(old);
  EXPECT_EQ(mode_of(guard()), 0700u);
  EXPECT_EQ(mode_of(guard() / "instance.sock"), 0600u);
  EXPECT_EQ(mode_of(guard() / "instance.lock"), 0600u);
  struct stat st {};
  ASSERT_EQ(::lstat((guard() / "instance.sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  expect_normal_end(*first);
}

TEST_F(SingleInstanceProcessTest, AnUnusableGuardFolderIsRefusedAndTheStartGoesOnUnguarded) {
  struct Case {
    const char* name;
    bool needs_root;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*make)(const fs::path& guard, const fs::path& elsewhere);
  };
  const std::vector<Case> cases = {
      {"symbolic link", false,
       [](const fs::path& guard, const fs::path& elsewhere) {
         fs::create_directory(elsewhere);
         // The link target is private to this user, so a link is the only thing wrong with the
         // guard path.
         fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
         fs::create_directory_symlink(elsewhere, guard);
       }},
      {"another user's folder", true,
       [](const fs::path& guard, const fs::path&) {
         ASSERT_EQ(::mkdir(guard.c_str(), 0700), 0);
         // Changing ownership needs root, which is why this row is skipped for other users.
         ASSERT_EQ(::chown(guard.c_str(), 65534, 65534), 0);
       }},
  };
  for (const auto& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;  // covered by the folder's own tests
    SCOPED_TRACE(c.name);
    // Each case starts without a guard or a link target left over from the previous case.
    fs::remove_all(guard());
    fs::remove_all(tmp_ / "elsewhere");
    c.make(guard(), tmp_ / "elsewhere");

    auto p = start({"one"});
    EXPECT_EQ(role_of(*p).name, "unguarded");
    // lines()[1] is the line that follows the probe's first line. It is expected to carry the
    // refusal warning before the role line.
    ASSERT_GE(p->lines().size(), 3u);
    EXPECT_TRUE(p->lines()[1].starts_with("single instance: going on without the guard: refusing"))
        << p->lines()[1];
    // A second start also runs unguarded, because no instance is listening to hand over to.
    auto q = start({"two"});
    EXPECT_EQ(role_of(*q).name, "unguarded") << "nothing to hand over to";
    // The "elsewhere" folder exists only in the symbolic link case.
    if (fs::exists(tmp_ / "elsewhere")) {
      EXPECT_TRUE(fs::is_empty(tmp_ / "elsewhere")) << "nothing is made where a link points";
    }
    expect_normal_end(*p);
    expect_normal_end(*q);
  }
}

// Without a runtime folder, what another user made in the shared temporary folder or at the
// cache entry never switches the guard off.
class PlantedGuardTest : public SingleInstanceProcessTest {
 protected:
  PlantedGuardTest() {
    for (const auto& dir : {temp_, home_}) fs::create_directories(dir);
    // Setting XDG_RUNTIME_DIR to nullopt removes it from the probe's environment, which forces the
    // guard into a fallback place. TMPDIR, HOME and XDG_CACHE_HOME point into tmp_, so nothing
    // outside the test's folder is touched.
    env_["XDG_RUNTIME_DIR"] = std::nullopt;
    env_["TMPDIR"] = temp_.string();
    env_["HOME"] = home_.string();
    env_["XDG_CACHE_HOME"] = (home_ / ".cache").string();
  }

  // A folder with the guard's look, made by another user.
  static void plant(const fs::path& folder) {
    // create_directories must really create the folder, so a folder left there earlier cannot pass
    // as planted. It is then opened to everyone and given to kNobody.
    ASSERT_TRUE(fs::create_directories(folder));
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  }

  // Two starts: the first holds the guard in `expected`, the second hands over to it.
  void expect_single_instance_in(const fs::path& expected) {
    // The guard must be built in expected itself, private (0700) and holding the socket, and must
    // work for a handover.
    auto first = start_first();
    EXPECT_EQ(mode_of(expected), 0700u);
    EXPECT_TRUE(fs::is_socket(expected / "instance.sock"));
    auto later = start({"later"});
    expect_handed_over(*later);
    EXPECT_TRUE(next_second_start(*first).has_value());
    expect_normal_end(*first);
  }

  static constexpr uid_t kNobody = 65534;
  fs::path temp_ = tmp_ / "temp";
  fs::path home_ = tmp_ / "home";
  // For example, euid 1000 gives temp_ / "com.morvo.desktop-1000".
  fs::path old_temp_guard_ = temp_ / (std::string(kIdentifier) + "-" + std::to_string(::geteuid()));
  fs::path cache_guard_ = home_ / ".cache" / (std::string(kIdentifier) + "-instance");
  fs::path home_guard_ = home_ / ("." + std::string(kIdentifier) + "-instance");
};

TEST_F(PlantedGuardTest, TheGuardLivesInTheUsersCacheFolderNotTheTemporaryFolder) {
  plant(old_temp_guard_);
  expect_single_instance_in(cache_guard_);
  // is_empty shows that nothing was created inside the planted folder.
  EXPECT_TRUE(fs::is_empty(old_temp_guard_)) << "nothing is put where another user can read it";
}

TEST_F(PlantedGuardTest, AFolderPlantedAtTheCacheEntryMovesTheGuardToTheHomeFolder) {
  plant(cache_guard_);
  expect_single_instance_in(home_guard_);
  EXPECT_TRUE(fs::is_empty(cache_guard_));
}

TEST_F(SingleInstanceProcessTest, ARuntimeFolderTooDeepForASocketPathStillWorks) {
  // The 100-character component makes the full socket path under this runtime folder longer than
  // sun_path can hold. Both the listening and the connecting side must still work with it.
  const fs::path deep = tmp_ / std::string(100, 'd') / "run";
  fs::create_directories(deep);
  env_["XDG_RUNTIME_DIR"] = deep.string();
  auto first = start_first();
  EXPECT_TRUE(fs::is_socket(deep / kIdentifier / "instance.sock"));
  auto later = start({"deep"});
  expect_handed_over(*later);
  auto seen = next_second_start(*first);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->args.back(), "deep");
  expect_normal_end(*first);
}

}  // namespace
}  // namespace pane::detail

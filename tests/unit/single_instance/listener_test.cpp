// The first instance's listener, in this process on the default main context: what it hands to
// the callback, what it refuses, and that no client can hold up the loop.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "single_instance_listener.h"

namespace pane::detail {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using morvo::testing::TempDir;

// strncpy stops one byte short of sun_path, so the zero-initialised last byte always terminates
// it; a longer path is cut.
sockaddr_un address_of(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  return a;
}

/// Runs the default main context until `done` or the wait is over.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds wait = 2s) {
  const auto deadline = Clock::now() + wait;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Keeps the loop turning for the whole wait, so the listener makes progress while the test stays
// on one thread.
void pump_for(std::chrono::milliseconds wait) {
  pump_until([] { return false; }, wait);
}

/// How the listener ended a client's connection.
enum class Answer { ack, closed, nothing_yet };

// A nonblocking client socket. The listener runs on this same thread, so nothing the client sends
// is answered until the test pumps the main context.
class Client {
 public:
  explicit Client(const std::string& path)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    const sockaddr_un a = address_of(path);
    // connect on a nonblocking Unix stream socket fails at once when nothing listens at the path,
    // which the stopping test relies on.
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { ::close(fd_); }
  bool connected() const { return connected_; }
  void send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE, so the
    // assertion fails rather than the test process being killed.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Half-closes the sending side, so the listener reads end of stream like a client that stopped
  // mid-message.
  void finish_sending() { ::shutdown(fd_, SHUT_WR); }
  /// Looks at the answer without waiting.
  Answer answer() {
    // The answer is kept once known, because the ack byte or the end of stream can be read only
    // once.
    if (answer_ != Answer::nothing_yet) return answer_;
    char c = 0;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    if (n == 1 && c == kHandoverAck) answer_ = Answer::ack;
    // End of stream, any error but EAGAIN, or a byte other than kHandoverAck all count as closed;
    // EAGAIN alone means no answer yet.
    if (n == 0 || (n < 0 && errno != EAGAIN) || (n == 1 && c != kHandoverAck)) {
      answer_ = Answer::closed;
    }
    return answer_;
  }

 private:
  int fd_;
  bool connected_ = false;
  Answer answer_ = Answer::nothing_yet;
};

class ListenerTest : public ::testing::Test {
 protected:
  // Binds and listens at path_, then hands the socket to HandoverListener::create by move. Each
  // handover the callback receives is appended to seen_, and read_deadline limits how long one
  // connection may take to send its message.
  void listen(std::chrono::milliseconds read_deadline = 2s) {
    const sockaddr_un a = address_of(path_);
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::bind(s.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    // A backlog of 64 lets the ten clients of the first test queue up before any pumping.
    ASSERT_EQ(::listen(s.get(), 64), 0);
    auto created = HandoverListener::create(std::move(s),
                                            [this](Handover h) { seen_.push_back(std::move(h)); },
                                            {.read_deadline = read_deadline});
    ASSERT_TRUE(created.ok()) << created.error().message;
    listener_ = std::move(created.value());
  }

  /// Pumps until the client has its answer (or the wait is over).
  Answer answer_of(Client& c, std::chrono::milliseconds wait = 2s) {
    pump_until([&] { return c.answer() != Answer::nothing_yet; }, wait);
    return c.answer();
  }

  TempDir tmp_;
  // Declared after tmp_, so the temporary folder exists when this path is formed.
  std::string path_ = (tmp_ / "s.sock").string();
  std::vector<Handover> seen_;
  // Declared last, so it is destroyed first, before seen_ and the folder it uses.
  std::unique_ptr<HandoverListener> listener_;
};

TEST_F(ListenerTest, HandsEachGoodMessageToTheCallbackThenAnswers) {
  listen();
  std::vector<std::unique_ptr<Client>> clients;
  // All ten clients connect and send before any pumping, so the listener has several connections
  // pending at once.
  for (int i = 0; i < 10; ++i) {
    clients.push_back(std::make_unique<Client>(path_));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->send(
        encode_handover({"/cwd/" + std::to_string(i), {"prog", "n" + std::to_string(i)}}));
  }
  for (auto& c : clients) EXPECT_EQ(answer_of(*c), Answer::ack);
  // Callback order is not checked; ten handovers with every cwd present means each arrived exactly
  // once.
  ASSERT_EQ(seen_.size(), 10u);
  std::vector<std::string> cwds;
  for (const auto& h : seen_) cwds.push_back(h.cwd);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(std::find(cwds.begin(), cwds.end(), "/cwd/" + std::to_string(i)), cwds.end());
  }
  EXPECT_EQ(seen_[0].args.size(), 2u);
}

TEST_F(ListenerTest, ClosesBadMessagesWithoutCallingBack) {
  // Encodes v as four little-endian bytes, for example 256 as 00 01 00 00, for the hand-built
  // headers below.
  auto u32 = [](std::uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift));
    return out;
  };
  const std::string good = encode_handover({"/", {"prog"}});
  struct Case {
    const char* name;
    std::string bytes;
    bool then_close;
  };
  // Headers are built by hand: "PSI1", a 32-bit length and, for the arguments case, a count. The
  // last two cases shut the client's sending side, so the listener sees end of stream rather than
  // waiting out its deadline.
  const std::vector<Case> cases = {
      {"oversized, announced in the header", "PSI1" + u32(kMaxHandoverBytes), false},
      {"oversized, sent in full", "PSI1" + u32(kMaxHandoverBytes) + std::string(32 * 1024, 'x'),
       false},
      {"more than it announced", good + "more", false},
      {"too many arguments", "PSI1" + u32(100) + u32(kMaxHandoverArgs + 2), false},
      {"not a handover", "GET / HTTP/1.0\r\n\r\n", false},
      {"cut short", good.substr(0, good.size() - 1), true},
      {"nothing at all", "", true},
  };
  listen();
  for (const auto& c : cases) {
    Client client(path_);
    ASSERT_TRUE(client.connected()) << c.name;
    if (!c.bytes.empty()) client.send(c.bytes);
    if (c.then_close) client.finish_sending();
    EXPECT_EQ(answer_of(client), Answer::closed) << c.name;
  }
  // No bad message may reach the callback, and afterwards a good one must still be acknowledged.
  EXPECT_TRUE(seen_.empty());
  // Still serving.
  Client after(path_);
  after.send(good);
  EXPECT_EQ(answer_of(after), Answer::ack);
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(ListenerTest, ASlowClientHoldsOnlyItsOwnConnectionUntilTheDeadline) {
  // With a 200 ms deadline, quick must be acknowledged within 150 ms while slow, which sent only
  // the four header bytes, has no answer. Slow is closed only once its deadline passes.
  listen(200ms);
  Client slow(path_);
  slow.send("PSI1");
  pump_for(20ms);
  Client quick(path_);
  quick.send(encode_handover({"/", {"prog", "quick"}}));
  EXPECT_EQ(answer_of(quick, 150ms), Answer::ack);
  EXPECT_EQ(slow.answer(), Answer::nothing_yet);
  EXPECT_EQ(answer_of(slow), Answer::closed);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].args.back(), "quick");
}

TEST_F(ListenerTest, StoppingClosesOpenConnectionsAndTheSocket) {
  listen();
  Client waiting(path_);
  waiting.send("PSI1");
  pump_for(20ms);
  // Destroying the listener must close the waiting connection at once, with no pumping, and stop
  // the listening socket so a new connect fails.
  listener_.reset();
  EXPECT_EQ(waiting.answer(), Answer::closed);
  Client late(path_);
  EXPECT_FALSE(late.connected());
}

TEST_F(ListenerTest, IgnoresClientsOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // Let another user reach the socket, so only the listener's own check stands in the way.
  ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
  listen();
  ASSERT_EQ(::chmod(path_.c_str(), 0777), 0);
  const std::string message = encode_handover({"/", {"intruder"}});

  // The child switches to another user and reports through its exit code. Codes 3 and 4 mark a
  // failed switch or no reply within 3 s, and only 0, a close without the ack byte, passes.
  const pid_t child = ::fork();
  if (child == 0) {
    // 0: closed unanswered; 1: answered; 2: could not connect.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un a = address_of(path_);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) ::_exit(2);
    ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1) ::_exit(4);
    char c;
    ::_exit(::recv(fd, &c, 1, 0) == 1 ? 1 : 0);
  }
  int status = -1;
  // The parent keeps pumping while it waits, because the listener runs on this thread and the
  // child would otherwise get no answer.
  ASSERT_TRUE(pump_until([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5s));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
}  // namespace pane::detail

/*
 * Makes one attempt, from a later start, to pass an encoded message to the first instance over its
 * Unix socket and read back a one-byte answer. Every failure maps to a HandoverOutcome the caller
 * acts on: no_listener and dropped mean try again, while delivered and unanswered mean an instance
 * is serving.
 */
#include "single_instance_handover.h"

#include <poll.h>
#include <sys/socket.h>

#include "single_instance_fd.h"
#include "single_instance_wire.h"

namespace pane::detail {
namespace {

using Clock = std::chrono::steady_clock;

/// Waits for `events` on `fd` until `deadline`; false on timeout.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounded up, so a remainder under a millisecond still polls for 1 ms instead of passing a
    // zero timeout and spinning.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;  // readiness, hang-up or error: the next call tells which
    // A poll timeout (n == 0) loops back, finds no time left and returns false.
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

HandoverOutcome hand_over(const sockaddr_un& address, std::string_view message,
                          std::chrono::milliseconds answer_wait) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Reported as no_listener, so the caller simply retries.
  if (!fd.valid()) return HandoverOutcome::no_listener;
  // A Unix socket connects at once or not at all (EAGAIN when the backlog is full).
  int connected;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return HandoverOutcome::no_listener;

  // The answer wait counts from the connect and covers both sending and reading.
  const auto deadline = Clock::now() + answer_wait;
  while (!message.empty()) {
    // MSG_NOSIGNAL turns a listener that closed mid-send into EPIPE, reported as dropped, rather
    // than a SIGPIPE.
    const ssize_t n = ::send(fd.get(), message.data(), message.size(), MSG_NOSIGNAL);
    if (n > 0) {
      message.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd.get(), POLLOUT, deadline)) return HandoverOutcome::unanswered;
    } else if (n < 0 && errno != EINTR) {
      return HandoverOutcome::dropped;
    }
  }
  for (;;) {
    char answer = 0;
    const ssize_t n = ::recv(fd.get(), &answer, 1, 0);
    if (n == 1)
      return answer == kHandoverAck ? HandoverOutcome::delivered : HandoverOutcome::dropped;
    if (n == 0) return HandoverOutcome::dropped;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return HandoverOutcome::dropped;
    if (!wait_for(fd.get(), POLLIN, deadline)) return HandoverOutcome::unanswered;
  }
}

}  // namespace pane::detail

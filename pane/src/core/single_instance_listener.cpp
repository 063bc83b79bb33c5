/*
 * Serves the guard socket on the default GLib main context. An fd source on the listening socket
 * accepts connections. Each accepted connection gets its own read watch and timeout source, and
 * its bytes are fed to a HandoverDecoder until it completes or refuses. Impl owns every open
 * Connection in a list. Callbacks get raw Connection pointers and remove them through take();
 * dropping what take() returns closes the socket and detaches its sources.
 */
#include "single_instance_listener.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <list>

namespace pane::detail {
namespace {

struct SourceRelease {
  void operator()(GSource* source) const {
    // Destroy detaches the source from its context, which drops the context's reference; the unref
    // then drops the one returned at creation.
    g_source_destroy(source);
    g_source_unref(source);
  }
};
/// An attached source that is detached with its owner.
using SourcePtr = std::unique_ptr<GSource, SourceRelease>;

SourcePtr attach(GSource* source, GSourceFunc callback, void* data) {
  // No destroy notify: `data` is not owned by the source and must outlive it, which holds here
  // because each source is destroyed with the object it points to.
  g_source_set_callback(source, callback, data, nullptr);
  g_source_attach(source, nullptr);
  return SourcePtr(source);
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // SO_PEERCRED gives the credentials of the connecting process; a failed call or a short answer
  // counts as another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// Accepts in one turn of the loop, so a flood of connections cannot hold the loop for long.
constexpr int kAcceptsPerTurn = 32;

}  // namespace

class HandoverListener::Impl {
 public:
  Impl(UniqueFd listening, OnHandover on_handover, Options options)
      : listening_(std::move(listening)), on_handover_(std::move(on_handover)), options_(options) {}

  void start() {
    accept_source_ = attach(g_unix_fd_source_new(listening_.get(), G_IO_IN),
                            G_SOURCE_FUNC(&Impl::on_acceptable), this);
  }

 private:
  struct Connection {
    Impl* owner = nullptr;
    UniqueFd fd;
    HandoverDecoder decoder;
    // Declared after the descriptor: the sources are detached before it closes.
    SourcePtr watch;
    SourcePtr deadline;
  };

  static gboolean on_acceptable(int, GIOCondition, gpointer self) {
    static_cast<Impl*>(self)->accept_pending();
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_readable(int, GIOCondition, gpointer connection) {
    auto* c = static_cast<Connection*>(connection);
    c->owner->read_from(c);
    return G_SOURCE_CONTINUE;  // a finished connection has already destroyed this source
  }

  static gboolean on_deadline(gpointer connection) {
    auto* c = static_cast<Connection*>(connection);
    c->owner->take(c);
    return G_SOURCE_REMOVE;
  }

  void accept_pending() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
      UniqueFd fd(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!fd.valid()) {
        // Each retry still uses up one of the turn's accepts. Any other error, including EAGAIN
        // once the backlog is empty, ends the turn.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      if (!same_user(fd.get())) continue;  // closed without a word
      auto c = std::make_unique<Connection>();
      c->owner = this;
      c->fd = std::move(fd);
      c->watch = attach(g_unix_fd_source_new(
                            c->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR)),
                        G_SOURCE_FUNC(&Impl::on_readable), c.get());
      // The deadline runs from the accept, whatever arrives in between; with the default options a
      // client has 2000 ms to send a whole message.
      c->deadline = attach(g_timeout_source_new(static_cast<guint>(options_.read_deadline.count())),
                           &Impl::on_deadline, c.get());
      connections_.push_back(std::move(c));
    }
  }

  void read_from(Connection* c) {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(c->fd.get(), chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // n == 0 means the peer closed before the decoder saw a whole message.
      if (n <= 0) {
        take(c);  // cut short or failed
        return;
      }
      switch (c->decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)))) {
        case HandoverDecoder::State::need_more:
          continue;
        case HandoverDecoder::State::refused:
          take(c);
          return;
        case HandoverDecoder::State::complete:
          finish(c);
          return;
      }
    }
  }

  void finish(Connection* c) {
    std::unique_ptr<Connection> owned = take(c);
    // Detached first, so no read or timeout callback can reach this connection while the handler
    // runs.
    owned->watch.reset();
    owned->deadline.reset();
    // Local copies: the handler may run a nested loop in which this listener goes away.
    OnHandover handler = on_handover_;
    // The ack goes out only after the handler returns, which is what lets the sender report
    // delivered. It is a single non-blocking try, and the socket closes when `owned` goes out of
    // scope.
    handler(owned->decoder.take());
    ::send(owned->fd.get(), &kHandoverAck, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  /// Removes the connection from the open ones; dropping the answer closes it.
  std::unique_ptr<Connection> take(Connection* c) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [c](const auto& owned) { return owned.get() == c; });
    // A pointer that is not in the list yields null.
    if (it == connections_.end()) return nullptr;
    std::unique_ptr<Connection> owned = std::move(*it);
    connections_.erase(it);
    return owned;
  }

  // Declaration order is teardown order reversed: connections, then the accept source, then the
  // listening socket.
  UniqueFd listening_;
  OnHandover on_handover_;
  Options options_;
  SourcePtr accept_source_;
  std::list<std::unique_ptr<Connection>> connections_;
};

Result<std::unique_ptr<HandoverListener>> HandoverListener::create(UniqueFd listening,
                                                                   OnHandover on_handover,
                                                                   Options options) {
  const int flags = ::fcntl(listening.get(), F_GETFL);
  // Set here as well, so accept4 returns EAGAIN instead of blocking the loop, whatever flags the
  // caller's socket had.
  if (flags < 0 || ::fcntl(listening.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return errno_error("cannot make the guard socket non-blocking");
  }
  auto impl = std::make_unique<Impl>(std::move(listening), std::move(on_handover), options);
  // The sources get the Impl's address, which does not change when the unique_ptr moves into the
  // HandoverListener.
  impl->start();
  return std::unique_ptr<HandoverListener>(new HandoverListener(std::move(impl)));
}

HandoverListener::HandoverListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HandoverListener::~HandoverListener() = default;

}  // namespace pane::detail

// The first instance's side of the handover: serves the guard socket on the default GLib main
// context, so each message is handled on the thread that runs the event loop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "pane/result.h"
#include "single_instance_fd.h"
#include "single_instance_wire.h"

namespace pane::detail {

class HandoverListener {
 public:
  using OnHandover = std::function<void(Handover handover)>;

  struct Options {
    /// A connection that has not sent a whole message by then is closed unanswered.
    std::chrono::milliseconds read_deadline{2000};
  };

  /// Serves `listening`, a bound and listening Unix stream socket, until destroyed. A connection
  /// from another user, a message that breaks a limit or one cut short is closed without calling
  /// `on_handover`; a good one calls it and is then answered with kHandoverAck. Reads never
  /// block: a slow client only holds its own connection.
  static Result<std::unique_ptr<HandoverListener>> create(UniqueFd listening,
                                                          OnHandover on_handover, Options options);
  /// Stops listening and closes every open connection unanswered.
  ~HandoverListener();

  HandoverListener(const HandoverListener&) = delete;
  HandoverListener& operator=(const HandoverListener&) = delete;

 private:
  class Impl;
  explicit HandoverListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pane::detail

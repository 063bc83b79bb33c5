// A later start's side of the handover: one attempt to pass its message to the first instance.
#pragma once

#include <sys/un.h>

#include <chrono>
#include <string_view>

namespace pane::detail {

enum class HandoverOutcome {
  /// The first instance handled the message and answered.
  delivered,
  /// Connected and sent, but no answer came in time: a first instance is there, only busy.
  unanswered,
  /// Nobody listens at the address (no socket, a stale one, or a full backlog).
  no_listener,
  /// The listener closed the connection before answering (it is ending, or refused the message).
  dropped,
};

/// Connects to `address`, sends `message` and waits for the answer, never longer than
/// `answer_wait` after connecting.
HandoverOutcome hand_over(const sockaddr_un& address, std::string_view message,
                          std::chrono::milliseconds answer_wait);

}  // namespace pane::detail

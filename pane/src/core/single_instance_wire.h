// The handover message a later start sends to the first instance, and the first's answer.
//
// Layout, integers little-endian 32-bit:
//   "PSI1" | body length | string count | (string length | bytes) ...
// The first string is the working folder, the rest the argument list. The whole message is at
// most kMaxHandoverBytes and carries at most kMaxHandoverArgs arguments; the first instance answers
// one kHandoverAck byte once it has handled the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pane::detail {

inline constexpr std::size_t kMaxHandoverBytes = 64 * 1024;
inline constexpr std::size_t kMaxHandoverArgs = 4096;
inline constexpr char kHandoverAck = 0x06;
inline constexpr std::string_view kHandoverMagic = "PSI1";

struct Handover {
  std::string cwd;
  std::vector<std::string> args;
  friend bool operator==(const Handover&, const Handover&) = default;
};

/// The message for `handover`. Arguments at the end of the list that would take it past a limit
/// are left out, so a start with a huge command line still reaches the first instance; a working
/// folder that alone is too long is sent empty.
std::string encode_handover(const Handover& handover);

/// Reads one message as its bytes arrive. Refuses, as soon as it can tell, a message with the
/// wrong magic, one over a limit, one whose strings do not fill its body exactly, and any byte
/// after the message.
class HandoverDecoder {
 public:
  enum class State { need_more, complete, refused };

  /// Takes the next bytes. Once complete, any further byte refuses the message.
  State feed(std::string_view bytes);
  State state() const { return state_; }
  /// The message, once complete; its texts are made valid UTF-8.
  Handover take();

 private:
  State parse();

  State state_ = State::need_more;
  std::string buffer_;
  Handover handover_;
};

}  // namespace pane::detail

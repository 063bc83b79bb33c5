/*
 * Formats an error's debug text for fatal messages.
 */
#include "context/expect_ok.h"

namespace morvo {

std::string debug_text(const pane::Error& error) {
  std::string out = "Error { message: \"";
  for (const char c : error.message) {
    // For example, a"b becomes a\"b.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\" }";
  return out;
}

}  // namespace morvo

/*
 * Validates a page call before dispatch: a document identity must be exactly
 * kDocumentIdentityLength lowercase hex characters, and a call body must fit the size and nesting
 * limits, parse as a JSON object and name a non-empty string command, with missing args becoming
 * an empty object.
 */
#include "pane/bridge.h"

#include <algorithm>

namespace pane {

bool is_document_identity(std::string_view text) {
  return text.size() == kDocumentIdentityLength &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A bracket count outside strings, without parsing, so deeply nested input is refused before the
// parser recurses; "[[1],{}]" gives 2, and stray closers never push the depth below zero.
int json_nesting_depth(std::string_view text) {
  int depth = 0;
  int max_depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > max_depth) max_depth = depth;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return max_depth;
}

Result<CallBody> parse_call_body(std::string_view body) {
  if (body.size() > kMaxCallBodyBytes) return Error{"request body too large"};
  if (json_nesting_depth(body) > kMaxCallJsonDepth) return Error{"request nested too deeply"};
  // With exceptions off, invalid JSON comes back as a discarded value instead of throwing.
  nlohmann::json parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return Error{"request is not valid JSON"};
  if (!parsed.is_object()) return Error{"request is not a JSON object"};
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return Error{"request has no command name"};
  CallBody out;
  out.command = cmd->get<std::string>();
  if (out.command.empty()) return Error{"request has no command name"};
  auto args = parsed.find("args");
  // Present args are kept as they are, whatever their JSON type, null included.
  out.args = args == parsed.end() ? nlohmann::json::object() : std::move(*args);
  return out;
}

}  // namespace pane

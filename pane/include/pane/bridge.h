// The page-to-host command bridge's wire format and its bounds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pane/result.h"

namespace pane {

/// Bodies above this size are refused before parsing.
inline constexpr std::size_t kMaxCallBodyBytes = 16 * 1024 * 1024;
/// JSON nested deeper than this is refused before parsing.
inline constexpr int kMaxCallJsonDepth = 64;
/// Length of a document identity: lowercase hex, chosen at random by the page's bridge when the
/// top frame's document starts, sent with each of its calls and handed back with everything the
/// host delivers for it, so that a later document in the same frame never takes it.
inline constexpr std::size_t kDocumentIdentityLength = 32;

/// One call as the page script sends it: {"cmd": "<name>", "args": <any JSON>}.
struct CallBody {
  std::string command;
  nlohmann::json args;
};

/// Parses a call body within the bounds above; every bad input is an error text, never a crash.
Result<CallBody> parse_call_body(std::string_view body);

/// Whether `text` has the form of a document identity (kDocumentIdentityLength lowercase hex
/// digits), so it can be handed back to a page inside a script as it is.
bool is_document_identity(std::string_view text);

/// The nesting depth of a JSON text, counted without parsing it (brackets outside strings).
int json_nesting_depth(std::string_view text);

}  // namespace pane

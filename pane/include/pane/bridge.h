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

/// One call as the page script sends it: {"cmd": "<name>", "args": <any JSON>}.
struct CallBody {
  std::string command;
  nlohmann::json args;
};

/// Parses a call body within the bounds above; every bad input is an error text, never a crash.
Result<CallBody> parse_call_body(std::string_view body);

/// The nesting depth of a JSON text, counted without parsing it (brackets outside strings).
int json_nesting_depth(std::string_view text);

}  // namespace pane

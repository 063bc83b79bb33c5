// The bridge's call-body parser: any input gets a value or an error, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pane/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto parsed = pane::parse_call_body(body);
  if (!parsed) {
    if (parsed.error().message.empty()) std::abort();
    return 0;
  }
  // What passed the bounds is within them and names a command.
  if (parsed->command.empty() || pane::json_nesting_depth(body) > pane::kMaxCallJsonDepth) {
    std::abort();
  }
  (void)parsed->args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}

// One page call of a host command, as handed to a command handler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/grant_list.h"
#include "pane/result.h"
#include "pane/web_view.h"

namespace pane {

/// Answers one page call exactly once: the first answer wins, later ones are ignored. Copies share
/// the answer.
class Responder {
 public:
  using Reply = std::function<void(bool resolved, nlohmann::json payload)>;

  Responder() = default;
  explicit Responder(Reply reply);

  void resolve(nlohmann::json value) const;
  void reject(nlohmann::json error) const;
  bool answered() const;

 private:
  struct State {
    Reply reply;
    bool answered = false;
  };
  std::shared_ptr<State> state_;
};

/// Arguments as the page sent them: named arguments (a JSON value, normally an object) or a raw
/// body.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct InvokeRequest {
  std::string command;
  WebView webview;
  InvokeBody body;
  /// The grants that admitted the call.
  GrantList grants;
  Responder responder;
  /// The identity of the calling document (PageCall::document); empty for a call that came from
  /// no page. What the host hands back for this document (its events) carries it.
  std::string document;

  /// The window holding the calling web view, provided it is that window's only web view; else
  /// an error with the framework's text.
  Result<Window> calling_window() const;

  /// The named argument `key` as a JSON string; an error text naming the argument, the command
  /// and the reason (missing key, raw body, not a string) otherwise.
  Result<std::string> string_argument(std::string_view key) const;
};

/// Takes application commands (names without "plugin:"). Answers whether it handled the command;
/// a handler that returns false must not have answered, and the framework rejects the call with
/// "Command <name> not found".
using InvokeHandler = std::function<bool(InvokeRequest request)>;

/// "Command <name> not found".
std::string command_not_found_text(std::string_view name);
/// "Command <name> not allowed by ACL".
std::string command_not_allowed_text(std::string_view name);

}  // namespace pane

/*
 * Responder answers a request at most once, through its shared State. InvokeRequest offers the
 * calling window and string arguments, and each of its failures comes back as an Error with a
 * uniform text.
 */
#include "pane/invoke.h"

#include "pane/window.h"

namespace pane {

Responder::Responder(Reply reply) : state_(std::make_shared<State>(State{std::move(reply)})) {}

void Responder::resolve(nlohmann::json value) const {
  // The flag is set before the reply runs, so a second resolve or reject is ignored, even one made
  // from inside the reply; without a state nothing happens.
  if (!state_ || state_->answered) return;
  state_->answered = true;
  if (state_->reply) state_->reply(true, std::move(value));
}

void Responder::reject(nlohmann::json error) const {
  if (!state_ || state_->answered) return;
  state_->answered = true;
  if (state_->reply) state_->reply(false, std::move(error));
}

bool Responder::answered() const { return state_ && state_->answered; }

Result<Window> InvokeRequest::calling_window() const {
  auto window = webview.window();
  if (!window) return Error{"the calling web view is not the only web view of a window"};
  return *window;
}

Result<std::string> InvokeRequest::string_argument(std::string_view key) const {
  auto fail = [&](std::string_view reason) {
    return Error{"invalid argument `" + std::string(key) + "` of command `" + command +
                 "`: " + std::string(reason)};
  };
  // Only a JSON object body carries named arguments; each failure names the key, the command and
  // the reason.
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (json == nullptr) return fail("the page sent a raw body instead of named arguments");
  if (!json->is_object()) return fail("the arguments are not an object of named arguments");
  auto it = json->find(key);
  if (it == json->end()) return fail("the key is missing");
  if (!it->is_string()) return fail("the value is not a string");
  return it->get<std::string>();
}

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string command_not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace pane

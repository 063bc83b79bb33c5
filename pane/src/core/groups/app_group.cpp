// plugin:app — the application's identity, and the pages' application-level listeners.
//   name, version, identifier  -> texts of the configuration
//   ulmar_version              -> the framework's version text
//   bundle_type                -> "deb", or null when the installation is not recorded
//   supports_multiple_windows  -> true
//   register_listener {event, handler}, remove_listener {event, handler} -> null
// Application-level listeners are kept per web view; no application-level event is raised on
// this platform yet, so they are only kept and removed. Removing one that is not registered is
// an error answer; registering one twice keeps one.
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "../app_core.h"
#include "arguments.h"
#include "bundle_type.h"
#include "groups.h"
#include "pane/events.h"

namespace pane::detail {
namespace {

constexpr std::size_t kMaxAppListenersPerWebView = 1024;

class AppGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "app"; }

  Result<void> start(AppCore& core) override {
    core_ = &core;
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    const auto& config = core_->context().configuration;
    if (command == "name") {
      request.responder.resolve(config.product_name);
    } else if (command == "version") {
      request.responder.resolve(config.version);
    } else if (command == "identifier") {
      request.responder.resolve(config.identifier);
    } else if (command == "ulmar_version") {
      request.responder.resolve(framework_version());
    } else if (command == "bundle_type") {
      const auto& kind = bundle_type();
      request.responder.resolve(kind ? nlohmann::json(*kind) : nlohmann::json(nullptr));
    } else if (command == "supports_multiple_windows") {
      request.responder.resolve(true);
    } else if (command == "register_listener") {
      answer(request, register_listener(Arguments(request), request.webview.label()));
    } else if (command == "remove_listener") {
      answer(request, remove_listener(Arguments(request), request.webview.label()));
    } else {
      return false;
    }
    return true;
  }

  void on_webview_destroyed(std::string_view label) override {
    if (auto it = listeners_.find(label); it != listeners_.end()) listeners_.erase(it);
  }

 private:
  using Listener = std::pair<std::string, std::uint64_t>;  // event, handler

  const std::optional<std::string>& bundle_type() {
    // Looked up once: the installation does not change while the program runs.
    if (!bundle_type_) {
      const auto& config = core_->context().configuration;
      std::string package = config.main_executable_name.value_or(config.product_name);
      std::transform(package.begin(), package.end(), package.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      bundle_type_ = detect_bundle_type(platform().current_exe_path(), package);
    }
    return *bundle_type_;
  }

  static Result<Listener> listener_of(const Arguments& args) {
    auto event = args.text("event");
    if (!event) return event.error();
    if (!is_valid_event_name(*event)) {
      return args.invalid("event", "an event name is 1 to 256 characters of A-Z a-z 0-9 - / : _");
    }
    auto handler = args.whole_number("handler");
    if (!handler) return handler.error();
    return Listener{std::move(*event), *handler};
  }

  Result<void> register_listener(const Arguments& args, const std::string& webview) {
    auto listener = listener_of(args);
    if (!listener) return listener.error();
    auto& held = listeners_[webview];
    if (std::find(held.begin(), held.end(), *listener) != held.end()) return {};
    if (held.size() >= kMaxAppListenersPerWebView) {
      return Error{"too many application listeners: a web view keeps at most " +
                   std::to_string(kMaxAppListenersPerWebView)};
    }
    held.push_back(std::move(*listener));
    return {};
  }

  Result<void> remove_listener(const Arguments& args, const std::string& webview) {
    auto listener = listener_of(args);
    if (!listener) return listener.error();
    auto it = listeners_.find(webview);
    auto gone = it == listeners_.end() ? 0 : std::erase(it->second, *listener);
    if (gone == 0) {
      return Error{"no listener for `" + listener->first + "` with handler " +
                   std::to_string(listener->second)};
    }
    if (it->second.empty()) listeners_.erase(it);
    return {};
  }

  AppCore* core_ = nullptr;
  std::optional<std::optional<std::string>> bundle_type_;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

}  // namespace

std::unique_ptr<CommandGroup> make_app_group() { return std::make_unique<AppGroup>(); }

}  // namespace pane::detail

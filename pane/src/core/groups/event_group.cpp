// plugin:event — the pages' side of the event bus (pane/events.h):
//   listen   {event, handler, target?}  -> the listener id
//   unlisten {id, event?}               -> null
//   emit     {event, payload?}          -> null
//   emit_to  {target, event, payload?}  -> null
// A target is {kind: "Any" | "AnyLabel" | "Window" | "Webview" | "WebviewWindow", label}, or a
// label alone for {kind: "AnyLabel", label}.
#include "../app_core.h"
#include "arguments.h"
#include "event_bus.h"
#include "groups.h"

namespace pane::detail {
namespace {

/// Bound of one payload from a page, as JSON text.
constexpr std::size_t kMaxEventPayloadBytes = 1024 * 1024;
// Bound in bytes on a target label, applied both to a bare label and to the label field of a
// target object.
constexpr std::size_t kMaxLabelBytes = 1024;

struct KindName {
  std::string_view name;
  EventTarget::Kind kind;
};
// Kind names are matched exactly against the page's "kind" text, so "window" in lower case is an
// unknown kind.
constexpr KindName kKindNames[] = {
    {"Any", EventTarget::Kind::any},
    {"AnyLabel", EventTarget::Kind::any_label},
    {"Window", EventTarget::Kind::window},
    {"Webview", EventTarget::Kind::webview},
    {"WebviewWindow", EventTarget::Kind::webview_window},
};

// Reads either a bare label string, taken as AnyLabel, or an object with kind and label. For "Any"
// the label field is ignored; every other kind needs a non-empty label of at most kMaxLabelBytes.
// Every error is reported under the key "target".
Result<EventTarget> target_of(const Arguments& args, const nlohmann::json& value) {
  auto label_of = [&](const nlohmann::json& v) -> Result<std::string> {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
      return args.invalid("target", "the label is not a non-empty string");
    }
    if (v.get_ref<const std::string&>().size() > kMaxLabelBytes) {
      return args.invalid("target", "the label is too long");
    }
    return v.get<std::string>();
  };
  if (value.is_string()) {
    auto label = label_of(value);
    if (!label) return label.error();
    return EventTarget::any_label(std::move(*label));
  }
  if (!value.is_object()) return args.invalid("target", "not a target object or a label");
  auto kind = value.find("kind");
  if (kind == value.end() || !kind->is_string()) {
    return args.invalid("target", "the kind is not a string");
  }
  for (const auto& k : kKindNames) {
    if (kind->get_ref<const std::string&>() != k.name) continue;
    if (k.kind == EventTarget::Kind::any) return EventTarget::any();
    auto label = value.find("label");
    if (label == value.end()) return args.invalid("target", "the label is missing");
    auto text = label_of(*label);
    if (!text) return text.error();
    return EventTarget{k.kind, std::move(*text)};
  }
  return args.invalid("target", "unknown kind");
}

Result<std::string> event_name(const Arguments& args) {
  auto name = args.text("event");
  if (!name) return name.error();
  if (!is_valid_event_name(*name)) {
    return args.invalid("event", "an event name is 1 to 256 characters of A-Z a-z 0-9 - / : _");
  }
  return name;
}

Result<nlohmann::json> payload_of(const Arguments& args) {
  auto payload = args.optional_value("payload");
  if (!payload) return payload.error();
  // A missing or null payload becomes JSON null, so the bus always receives a value.
  if (*payload == nullptr) return nlohmann::json(nullptr);
  // The size is measured on compact JSON text with invalid UTF-8 replaced, so {"a":1} counts 7
  // bytes; the value itself is passed on unchanged.
  const auto text = (*payload)->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxEventPayloadBytes) {
    return args.invalid("payload",
                        "larger than " + std::to_string(kMaxEventPayloadBytes) + " bytes of JSON");
  }
  return **payload;
}

class EventGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "event"; }

  Result<void> start(AppCore& core) override {
    // bus_ stays null until start(), and both web view hooks skip their work while it is null.
    bus_ = &core.event_bus();
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    // One reader serves every command; it reads nothing until a command's helper asks for a key.
    const Arguments args(request);
    if (command == "listen") {
      answer(request, listen(args, request.webview.label(), request.document));
    } else if (command == "unlisten") {
      answer(request, unlisten(args, request.webview.label()));
    } else if (command == "emit") {
      // emit reaches any target; emit_to goes through the same path but requires a target
      // argument.
      answer(request, emit(args, request.webview.label(), false));
    } else if (command == "emit_to") {
      answer(request, emit(args, request.webview.label(), true));
    } else {
      return false;
    }
    return true;
  }

  void on_webview_destroyed(std::string_view label) override {
    if (bus_) bus_->drop_webview(label);
  }
  // A page's listeners live in its document; a new document starts with none.
  void on_document_replaced(std::string_view label) override {
    if (bus_) bus_->drop_webview(label);
  }

 private:
  Result<nlohmann::json> listen(const Arguments& args, const std::string& webview,
                                const std::string& document) {
    auto name = event_name(args);
    if (!name) return name.error();
    auto handler = args.whole_number("handler");
    if (!handler) return handler.error();
    auto target_value = args.optional_value("target");
    if (!target_value) return target_value.error();
    // Without a target, the listener wants events aimed at its own web view's label in the
    // AnyLabel form.
    EventTarget wanted = EventTarget::any_label(webview);
    if (*target_value != nullptr) {
      auto target = target_of(args, **target_value);
      if (!target) return target.error();
      wanted = std::move(*target);
    }
    // The document is stored with the listener, so its events go only to the document that
    // registered it.
    auto id = bus_->listen_page(webview, document, std::move(*name), *handler, std::move(wanted));
    if (!id) return id.error();
    return nlohmann::json(*id);
  }

  Result<void> unlisten(const Arguments& args, const std::string& webview) {
    auto id = args.whole_number("id");
    if (!id) return id.error();
    auto name = args.optional_text("event");
    if (!name) return name.error();
    // An event name narrows the match; an absent or null event removes the listener by id alone.
    return bus_->unlisten_page(webview, *id,
                               *name ? std::optional<std::string_view>(**name) : std::nullopt);
  }

  Result<void> emit(const Arguments& args, const std::string& webview, bool targeted) {
    auto name = event_name(args);
    if (!name) return name.error();
    // An untargeted emit reaches every listener whose wanted target it meets.
    EventTarget target = EventTarget::any();
    if (targeted) {
      auto value = args.value("target");
      if (!value) return value.error();
      auto parsed = target_of(args, **value);
      if (!parsed) return parsed.error();
      target = std::move(*parsed);
    }
    auto payload = payload_of(args);
    if (!payload) return payload.error();
    // The sending web view's label fills Event's last field, which request_close leaves empty.
    return bus_->emit(Event{std::move(*name), std::move(target), std::move(*payload), webview});
  }

  EventBus* bus_ = nullptr;
};

}  // namespace

// Each call makes a new group that has no bus until start() is called.
std::unique_ptr<CommandGroup> make_event_group() { return std::make_unique<EventGroup>(); }

}  // namespace pane::detail

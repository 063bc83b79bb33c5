// The host's side of the event bus (pane/events.h).
#include <algorithm>

#include "../app_core.h"
#include "event_bus.h"
#include "pane/events.h"

namespace pane {
namespace {

// Upper bound on an event name's length in bytes; together with the non-empty test, names of 1 to
// 256 bytes pass the length check in is_valid_event_name.
constexpr std::size_t kMaxEventNameBytes = 256;

/// The application's bus, with the core that keeps it alive for the call.
struct BusRef {
  // Holding a shared owner of the core keeps the bus pointer below valid for as long as this
  // BusRef lives.
  std::shared_ptr<detail::AppCore> core;
  detail::EventBus* bus = nullptr;
};

// Gets the application's core; when that is null the call fails with an error and no bus is
// touched.
Result<BusRef> bus_of(const AppHandle& app) {
  BusRef ref{app.core()};
  if (!ref.core) return Error{"the application is gone"};
  ref.bus = &ref.core->event_bus();
  return ref;
}

// Kinds agree when they are equal, or when either side is any_label or webview_window, so an
// any_label target agrees with every kind; labels are compared separately in reaches.
bool kinds_agree(EventTarget::Kind a, EventTarget::Kind b) {
  using K = EventTarget::Kind;
  return a == b || a == K::any_label || b == K::any_label || a == K::webview_window ||
         b == K::webview_window;
}

}  // namespace

// A kind of any on either side matches everything regardless of label; otherwise the labels must
// be equal and the kinds must agree.
bool EventTarget::reaches(const EventTarget& wanted) const {
  if (kind == Kind::any || wanted.kind == Kind::any) return true;
  return label == wanted.label && kinds_agree(kind, wanted.kind);
}

// Accepts only ASCII letters, digits and '-', '/', ':', '_'; for example "app:ready" passes, while
// "app ready" fails on the space.
bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxEventNameBytes) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

// No name check is made here, unlike listen; whether the event is accepted is up to the bus's
// emit.
Result<void> emit_to(const AppHandle& app, const EventTarget& target, std::string_view event,
                     nlohmann::json payload) {
  auto ref = bus_of(app);
  if (!ref) return ref.error();
  return ref->bus->emit(Event{std::string(event), target, std::move(payload), std::nullopt});
}

// The broadcast form sends to EventTarget::any(), which reaches every target.
Result<void> emit(const AppHandle& app, std::string_view event, nlohmann::json payload) {
  return emit_to(app, EventTarget::any(), event, std::move(payload));
}

// The label form uses an any_label target, which by kinds_agree reaches a target of any kind with
// that same label.
Result<void> emit_to(const AppHandle& app, std::string_view label, std::string_view event,
                     nlohmann::json payload) {
  return emit_to(app, EventTarget::any_label(std::string(label)), event, std::move(payload));
}

Result<EventListenerId> listen(const AppHandle& app, std::string_view event,
                               EventCallback callback) {
  // Name and callback are checked before the bus is looked up, so a bad argument is reported even
  // when the application is gone.
  if (!is_valid_event_name(event)) return Error{"invalid event name"};
  if (!callback) return Error{"no callback"};
  auto ref = bus_of(app);
  if (!ref) return ref.error();
  return ref->bus->listen_host(std::string(event), std::move(callback));
}

Result<void> unlisten(const AppHandle& app, EventListenerId id) {
  auto ref = bus_of(app);
  if (!ref) return ref.error();
  return ref->bus->unlisten_host(id);
}

// Returns false both when the application is gone and when the bus's request_close returns false.
bool emit_close_requested(const AppHandle& app, std::string_view label) {
  auto ref = bus_of(app);
  return ref && ref->bus->request_close(label);
}

}  // namespace pane

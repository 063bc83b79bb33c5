// The framework's event bus between pages and the host.
//
// An event has a name, a JSON payload and a target. Pages listen and emit through the event
// group's commands ("plugin:event|listen", "unlisten", "emit", "emit_to"); the host emits and
// listens through the functions below. Everything runs on the event-loop thread.
//
// Event names are 1 to 256 characters from A-Z a-z 0-9 "-" "/" ":" "_"; the framework's own
// events start with "pane://".
//
// Who receives an event: every host listener of its name, and every page listener of its name
// whose target the event reaches:
// - an event for the target "any" (what `emit` sends) reaches every listener;
// - a listener whose target is "any" receives every event of its name;
// - otherwise the labels must be equal and the kinds agree: "any_label" agrees with every kind,
//   "webview_window" with "window" and "webview", and each kind with itself.
// A page listener that names no target listens for its own web view's label ("any_label").
// Every window holds one web view under the same label, so a label names both.
//
// What a page receives: the runtime hands each web view with receiving listeners one JSON text
// (Runtime::deliver_to_page), ASCII only, for the framework's page API to dispatch:
//   {"kind": "event", "event": <name>, "payload": <payload>,
//    "listeners": [{"id": <listener id>, "handler": <handler id>}, ...]}
// "handler" is the number the page gave when it listened; "id" is what `listen` answered.
//
// Closing a window: the window layer calls emit_close_requested() before it destroys a window.
// - When the window's own page has no listener for kCloseRequestedEvent that the event reaches,
//   the answer is false and the window is destroyed.
// - Otherwise that page is handed the event (payload null, target {"window", label}) and the
//   answer is true: the window stays open, since the page answers only later. To let the window
//   close, the page removes its close-requested listeners ("plugin:event|unlisten") and asks
//   again ("plugin:window|close"); to prevent the close it does nothing.
// - A page that cannot be reached (the delivery failed) never holds its window open.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pane/app_handle.h"
#include "pane/result.h"

namespace pane {

/// The framework's close-requested event.
inline constexpr std::string_view kCloseRequestedEvent = "pane://close-requested";

/// Where an event goes, or which events a listener wants.
struct EventTarget {
  enum class Kind { any, any_label, window, webview, webview_window };
  Kind kind = Kind::any;
  /// Empty for `any`.
  std::string label;

  static EventTarget any() { return {}; }
  static EventTarget any_label(std::string label) { return {Kind::any_label, std::move(label)}; }
  static EventTarget window(std::string label) { return {Kind::window, std::move(label)}; }

  /// Whether an event for this target reaches a listener that wants `wanted` (rules above).
  bool reaches(const EventTarget& wanted) const;

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

/// One event as a host listener receives it.
struct Event {
  std::string name;
  EventTarget target;
  nlohmann::json payload;
  /// The web view whose page emitted the event; nothing when the host did.
  std::optional<std::string> source;
};

using EventListenerId = std::uint64_t;
using EventCallback = std::function<void(const Event& event)>;

/// Whether `name` is a valid event name.
bool is_valid_event_name(std::string_view name);

/// Sends the event to every listener. An error when the name is invalid or the application is
/// gone, or with the first failed delivery (the other listeners still receive the event).
Result<void> emit(const AppHandle& app, std::string_view event, nlohmann::json payload);
/// Sends the event to the listeners that `target` reaches; errors as for emit().
Result<void> emit_to(const AppHandle& app, const EventTarget& target, std::string_view event,
                     nlohmann::json payload);
/// emit_to() for the target {"any_label", label}.
Result<void> emit_to(const AppHandle& app, std::string_view label, std::string_view event,
                     nlohmann::json payload);

/// Calls `callback` for every event of this name, from pages and from the host, until
/// unlisten(). The callback may emit, listen and unlisten.
Result<EventListenerId> listen(const AppHandle& app, std::string_view event,
                               EventCallback callback);
/// Ends a host listener; an error when no host listener has this id.
Result<void> unlisten(const AppHandle& app, EventListenerId id);

/// The close path's question (see above): true when the window's page was handed the
/// close-requested event and the window must stay open for now; false to destroy it.
bool emit_close_requested(const AppHandle& app, std::string_view label);

}  // namespace pane

/*
 * Keeps page listeners (each with its web view, document, handler number and wanted target) and
 * host listeners (shared callbacks) in two vectors whose ids come from one counter, and routes
 * events to them. emit() checks the name, sends page messages through deliver(), then calls the
 * matching host callbacks. request_close() uses deliver() alone, limited to one web view.
 * deliver() groups the matching listeners so that each web view and document pair gets one JSON
 * message through the runtime.
 */
#include "event_bus.h"

#include <algorithm>

namespace pane::detail {

Result<EventListenerId> EventBus::listen_page(std::string_view webview, std::string document,
                                              std::string event, std::uint64_t handler,
                                              EventTarget wanted) {
  // The name is checked first, so an invalid name is refused even when the web view is full; the
  // count covers the web view's listeners across all its documents.
  if (!is_valid_event_name(event)) return Error{"invalid event name"};
  if (page_listener_count(webview) >= kMaxListenersPerWebView) {
    return Error{"too many event listeners: a web view keeps at most " +
                 std::to_string(kMaxListenersPerWebView)};
  }
  // Page and host ids are drawn from one sequence starting at 1, so an id names at most one
  // listener of either kind.
  const EventListenerId id = next_id_++;
  page_listeners_.push_back({id, std::string(webview), std::move(document), std::move(event),
                             handler, std::move(wanted)});
  return id;
}

Result<void> EventBus::unlisten_page(std::string_view webview, EventListenerId id,
                                     std::optional<std::string_view> event) {
  auto it = std::find_if(page_listeners_.begin(), page_listeners_.end(), [&](const auto& l) {
    // The web view must match too, so a page cannot remove another web view's listener by id; the
    // document is not compared, and with an event given, a listener of another event stays and the
    // call fails.
    return l.id == id && l.webview == webview && (!event || l.event == *event);
  });
  if (it == page_listeners_.end()) {
    return Error{"event listener " + std::to_string(id) + " not found"};
  }
  page_listeners_.erase(it);
  return {};
}

EventListenerId EventBus::listen_host(std::string event, EventCallback callback) {
  const EventListenerId id = next_id_++;
  host_listeners_.push_back(
      {id, std::move(event), std::make_shared<const EventCallback>(std::move(callback))});
  return id;
}

Result<void> EventBus::unlisten_host(EventListenerId id) {
  auto it = std::find_if(host_listeners_.begin(), host_listeners_.end(),
                         [&](const auto& l) { return l.id == id; });
  if (it == host_listeners_.end()) {
    return Error{"event listener " + std::to_string(id) + " not found"};
  }
  host_listeners_.erase(it);
  return {};
}

Result<void> EventBus::deliver(const Event& event, const std::string* webview_filter,
                               bool& delivered) {
  // Each receiving document gets one message listing its listeners, so a large payload is
  // written once per document rather than once per listener.
  struct Receiver {
    const std::string* webview;
    const std::string* document;
    nlohmann::json listeners;
  };
  std::vector<Receiver> receivers;
  for (const auto& l : page_listeners_) {
    // A listener is skipped unless its event name matches, it belongs to the filtered web view
    // when a filter is given, and the event's target reaches the target the listener wanted.
    if (l.event != event.name || (webview_filter != nullptr && l.webview != *webview_filter) ||
        !event.target.reaches(l.wanted)) {
      continue;
    }
    // The receivers hold pointers into page_listeners_, which this loop does not change, and are
    // found by comparing the web view and document texts they point to.
    auto it = std::find_if(receivers.begin(), receivers.end(), [&](const auto& r) {
      return *r.webview == l.webview && *r.document == l.document;
    });
    if (it == receivers.end()) {
      // it equals end() here, so the insert appends a new receiver with an empty listener array.
      it = receivers.insert(it, {&l.webview, &l.document, nlohmann::json::array()});
    }
    it->listeners.push_back({{"id", l.id}, {"handler", l.handler}});
  }
  if (receivers.empty()) return {};
  // The message is built once; only its listeners field is replaced for each receiver before it is
  // dumped.
  nlohmann::json message = {{"kind", "event"}, {"event", event.name}, {"payload", event.payload}};
  Result<void> outcome;
  for (auto& receiver : receivers) {
    message["listeners"] = std::move(receiver.listeners);
    // ASCII only, so the text can be placed into a page script as it is.
    auto sent = runtime_.deliver_to_page(
        *receiver.webview, *receiver.document,
        message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    // With three receivers where the second and third fail, delivered becomes true and the outcome
    // names the second web view.
    if (sent) {
      delivered = true;
    } else if (outcome) {
      outcome = Error{"cannot deliver the event to web view '" + *receiver.webview +
                      "': " + sent.error().message};
    }
  }
  return outcome;
}

Result<void> EventBus::emit(const Event& event) {
  if (!is_valid_event_name(event.name)) return Error{"invalid event name"};
  bool delivered = false;
  // Page delivery runs first, then the host callbacks, and a failed page delivery does not stop
  // the callbacks.
  auto outcome = deliver(event, nullptr, delivered);
  // Callbacks may change the listeners; call the ones that were there when the event came.
  std::vector<std::shared_ptr<const EventCallback>> callbacks;
  for (const auto& l : host_listeners_) {
    // Copying the shared_ptr keeps each callback alive even when a callback's own unlisten_host
    // erases its entry during the loop.
    if (l.event == event.name) callbacks.push_back(l.callback);
  }
  for (const auto& callback : callbacks) (*callback)(event);
  return outcome;
}

bool EventBus::request_close(std::string_view label) {
  const std::string webview(label);
  // The event is aimed at the window with this label, with a null payload and an empty last field.
  const Event event{std::string(kCloseRequestedEvent), EventTarget::window(webview), nullptr,
                    std::nullopt};
  bool delivered = false;
  (void)deliver(event, &webview, delivered);
  return delivered;
}

void EventBus::drop_webview(std::string_view webview) {
  std::erase_if(page_listeners_, [&](const auto& l) { return l.webview == webview; });
}

std::size_t EventBus::page_listener_count(std::string_view webview) const {
  // A linear count over all page listeners, run by listen_page before every new listener.
  return static_cast<std::size_t>(
      std::count_if(page_listeners_.begin(), page_listeners_.end(),
                    [&](const auto& l) { return l.webview == webview; }));
}

}  // namespace pane::detail

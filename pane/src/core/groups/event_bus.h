// The event group's state: page and host listeners, and delivery through the runtime. The rules
// of who receives what are those of pane/events.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pane/events.h"
#include "pane/runtime.h"

namespace pane::detail {

class AppCore;

class EventBus {
 public:
  /// Bound of the listeners one web view keeps.
  static constexpr std::size_t kMaxListenersPerWebView = 1024;

  explicit EventBus(Runtime& runtime) : runtime_(runtime) {}

  /// A listener of the document `document` (its identity, PageCall::document) in the web view's
  /// top frame. `handler` is that document's number for its callback; its events are delivered
  /// to that document only.
  Result<EventListenerId> listen_page(std::string_view webview, std::string document,
                                      std::string event, std::uint64_t handler, EventTarget wanted);
  /// Removes the web view's listener `id`; with `event`, the listener must be of that event.
  /// An error when the web view has no such listener.
  Result<void> unlisten_page(std::string_view webview, EventListenerId id,
                             std::optional<std::string_view> event);

  EventListenerId listen_host(std::string event, EventCallback callback);
  Result<void> unlisten_host(EventListenerId id);

  /// Hands the event to every page and host listener it reaches; the first failed delivery is
  /// the answer, after every listener was tried.
  Result<void> emit(const Event& event);

  /// emit_close_requested() of pane/events.h.
  bool request_close(std::string_view label);

  /// Forgets the web view's listeners.
  void drop_webview(std::string_view webview);

  std::size_t page_listener_count(std::string_view webview) const;

 private:
  struct PageListener {
    EventListenerId id;
    std::string webview;
    std::string document;
    std::string event;
    std::uint64_t handler;
    EventTarget wanted;
  };
  struct HostListener {
    EventListenerId id;
    std::string event;
    std::shared_ptr<const EventCallback> callback;
  };

  /// One message per web view and document, for the listeners of `webview_filter` only when it is
  /// given.
  Result<void> deliver(const Event& event, const std::string* webview_filter, bool& delivered);

  Runtime& runtime_;
  std::vector<PageListener> page_listeners_;
  std::vector<HostListener> host_listeners_;
  EventListenerId next_id_ = 1;
};

}  // namespace pane::detail

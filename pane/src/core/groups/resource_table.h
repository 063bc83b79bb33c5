// Objects that pages hold by number ("rid"): images today. The table belongs to the resources
// group, which drops entries on `close` and when their web view is destroyed; other groups add
// and read entries through it.
//
// Ids are drawn from one counter for the whole application and never reused, so a stale id
// never names a newer object. Every entry belongs to the web view that made it: a lookup with
// another web view's label finds nothing, exactly as for an unknown id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "pane/result.h"

namespace pane::detail {

class AppCore;

/// Anything a page can hold by id.
class Resource {
 public:
  virtual ~Resource() = default;
  /// The memory the object keeps, counted against its web view's bound.
  virtual std::size_t byte_size() const = 0;
};

using ResourceId = std::uint64_t;

class ResourceTable {
 public:
  /// Bounds per web view.
  static constexpr std::size_t kMaxPerWebView = 1024;
  static constexpr std::size_t kMaxBytesPerWebView = std::size_t{256} * 1024 * 1024;

  /// Keeps `resource` for the web view and answers its id; an error when the web view would hold
  /// more than the bounds allow.
  Result<ResourceId> add(std::string_view webview, std::shared_ptr<const Resource> resource);

  /// The web view's resource `id` as a T; an error text naming the id when the web view holds no
  /// such id, or when the resource is of another kind.
  template <class T>
  Result<std::shared_ptr<const T>> get(std::string_view webview, ResourceId id) const {
    auto found = find(webview, id);
    if (!found) return found.error();
    auto typed = std::dynamic_pointer_cast<const T>(*found);
    if (!typed) return Error{"resource " + std::to_string(id) + " is of another kind"};
    return typed;
  }

  /// Drops the web view's resource `id`; an error when it holds no such id.
  Result<void> close(std::string_view webview, ResourceId id);
  /// Drops every resource of the web view.
  void drop_webview(std::string_view webview);

  std::size_t count(std::string_view webview) const;

 private:
  struct Held {
    std::map<ResourceId, std::shared_ptr<const Resource>> entries;
    std::size_t bytes = 0;
  };
  Result<std::shared_ptr<const Resource>> find(std::string_view webview, ResourceId id) const;

  std::map<std::string, Held, std::less<>> by_webview_;
  ResourceId next_id_ = 1;
};

}  // namespace pane::detail

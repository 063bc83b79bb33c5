/*
 * Per-web-view maps from ids to shared resources, each with a running byte total that add checks
 * against the class bounds and close lowers. Ids come from one counter that moves only on a
 * successful add. A web view's entry exists only while it holds something: close erases it when
 * emptied, and drop_webview removes it outright.
 */
#include "resource_table.h"

namespace pane::detail {
namespace {

Error unknown_id(ResourceId id) { return Error{"resource " + std::to_string(id) + " not found"}; }

}  // namespace

Result<ResourceId> ResourceTable::add(std::string_view webview,
                                      std::shared_ptr<const Resource> resource) {
  auto it = by_webview_.find(webview);
  const std::size_t held_count = it == by_webview_.end() ? 0 : it->second.entries.size();
  const std::size_t held_bytes = it == by_webview_.end() ? 0 : it->second.bytes;
  // resource must be non-null: its size is read before any bound is checked.
  const std::size_t size = resource->byte_size();
  if (held_count >= kMaxPerWebView) {
    return Error{"too many resources: a web view holds at most " + std::to_string(kMaxPerWebView)};
  }
  // Written as a subtraction so the sum cannot overflow; held_bytes stays within the bound because
  // every earlier add passed this check.
  if (size > kMaxBytesPerWebView - held_bytes) {
    return Error{"too much memory in resources: a web view holds at most " +
                 std::to_string(kMaxBytesPerWebView) + " bytes"};
  }
  // The web view's entry is created only after both checks pass, so a refused add leaves no empty
  // entry behind.
  if (it == by_webview_.end()) it = by_webview_.emplace(std::string(webview), Held{}).first;
  const ResourceId id = next_id_++;
  it->second.entries.emplace(id, std::move(resource));
  it->second.bytes += size;
  return id;
}

Result<std::shared_ptr<const Resource>> ResourceTable::find(std::string_view webview,
                                                            ResourceId id) const {
  auto it = by_webview_.find(webview);
  if (it == by_webview_.end()) return unknown_id(id);
  auto entry = it->second.entries.find(id);
  if (entry == it->second.entries.end()) return unknown_id(id);
  return entry->second;
}

Result<void> ResourceTable::close(std::string_view webview, ResourceId id) {
  auto it = by_webview_.find(webview);
  if (it == by_webview_.end()) return unknown_id(id);
  auto entry = it->second.entries.find(id);
  if (entry == it->second.entries.end()) return unknown_id(id);
  it->second.bytes -= entry->second->byte_size();
  it->second.entries.erase(entry);
  if (it->second.entries.empty()) by_webview_.erase(it);
  return {};
}

void ResourceTable::drop_webview(std::string_view webview) {
  if (auto it = by_webview_.find(webview); it != by_webview_.end()) by_webview_.erase(it);
}

std::size_t ResourceTable::count(std::string_view webview) const {
  auto it = by_webview_.find(webview);
  return it == by_webview_.end() ? 0 : it->second.entries.size();
}

}  // namespace pane::detail

#include "gtk/page_protocol.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <utility>

#include "gtk/glib_ptr.h"

namespace pane::gtk {
namespace {

struct MimeEntry {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kMimeTypes = {
    MimeEntry{"html", "text/html"},        MimeEntry{"htm", "text/html"},
    MimeEntry{"js", "text/javascript"},    MimeEntry{"mjs", "text/javascript"},
    MimeEntry{"css", "text/css"},          MimeEntry{"json", "application/json"},
    MimeEntry{"map", "application/json"},  MimeEntry{"txt", "text/plain"},
    MimeEntry{"xml", "application/xml"},   MimeEntry{"svg", "image/svg+xml"},
    MimeEntry{"png", "image/png"},         MimeEntry{"jpg", "image/jpeg"},
    MimeEntry{"jpeg", "image/jpeg"},       MimeEntry{"gif", "image/gif"},
    MimeEntry{"webp", "image/webp"},       MimeEntry{"ico", "image/x-icon"},
    MimeEntry{"wasm", "application/wasm"}, MimeEntry{"woff", "font/woff"},
    MimeEntry{"woff2", "font/woff2"},      MimeEntry{"ttf", "font/ttf"},
    MimeEntry{"pdf", "application/pdf"},
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

PageResponse not_found() {
  static constexpr std::string_view kText = "not found";
  return {404, "text/plain", std::vector<std::uint8_t>(kText.begin(), kText.end())};
}

using g_uri_ptr = UniqueHandle<GUri, g_uri_unref>;

// Hands the vector's storage to GLib without copying it.
GBytes* bytes_owning(std::vector<std::uint8_t> data) {
  auto* owner = new std::vector<std::uint8_t>(std::move(data));
  return g_bytes_new_with_free_func(
      owner->data(), owner->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owner);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetProvider*>(data);
  g_uri_ptr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  const char* path = webkit_uri_scheme_request_get_path(request);
  PageResponse answer =
      answer_page_request(assets, host != nullptr ? host : "", path != nullptr ? path : "");

  const auto length = static_cast<gint64>(answer.body.size());
  g_bytes_ptr bytes(bytes_owning(std::move(answer.body)));
  g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  g_object_ptr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.mime_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string_view mime_type_for(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string_view extension = name.substr(dot + 1);
  for (const auto& entry : kMimeTypes) {
    if (equals_ignoring_case(entry.extension, extension)) return entry.type;
  }
  return "application/octet-stream";
}

PageResponse answer_page_request(const AssetProvider* assets, std::string_view host,
                                 std::string_view path) {
  if (assets == nullptr || host != kPageHost) return not_found();
  auto found = resolve_asset_request(*assets, path);
  if (!found) return not_found();
  return {200, std::string(mime_type_for(found->first)), std::move(found->second)};
}

void register_page_protocol(WebKitWebContext* context, const AssetProvider* assets) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, on_page_request,
                                         const_cast<AssetProvider*>(assets), nullptr);
  webkit_security_manager_register_uri_scheme_as_local(
      webkit_web_context_get_security_manager(context), kPageScheme);
}

}  // namespace pane::gtk

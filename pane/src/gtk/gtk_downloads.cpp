/*
 * Routes downloads from a web context to the download handler of the window that started them, and
 * holds each one until that handler has answered. on_started looks up the route for the download's
 * web view. When a route exists, it records the download in held_ and connects the
 * decide-destination, failed and finished signals to that record. decide-destination queues the
 * record in waiting_ and schedules ask_next, which asks the handler about one download at a time
 * from an idle task, then sets a destination or cancels. finished reports the outcome and drops
 * the record, and alive_ makes queued tasks do nothing once the broker is gone.
 */
#include "gtk/gtk_downloads.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "gtk/main_tasks.h"
#include "pane/platform.h"

namespace pane::gtk {

// One brokered download. Its raw address is the user data of its three signal connections, so
// held_ must own it until on_finished calls forget.
struct DownloadBroker::Held {
  Held(DownloadBroker* owner, WebKitDownload* held_download, DownloadRoute download_route)
      : broker(owner),
        download(g_object_ptr<WebKitDownload>::ref(held_download)),
        route(std::move(download_route)) {}

  DownloadBroker* broker;
  g_object_ptr<WebKitDownload> download;
  DownloadRoute route;
  /// Nothing when the address does not parse: such a download is cancelled unasked.
  std::optional<Url> url;
  std::string suggested_name;
  // Set by on_failed; on_finished reads it to report no path and success false.
  bool failed = false;
  // Set once finished fires; ask_next and the destructor then neither set a destination nor
  // cancel.
  bool ended = false;
  // Declared last: disconnected before the download reference is released.
  std::vector<SignalConnection> connections;
};

DownloadBroker::DownloadBroker(WebKitWebContext* context, DownloadRouteLookup lookup)
    : lookup_(std::move(lookup)),
      started_(context, "download-started", G_CALLBACK(on_started), this) {}

// The shared flag is cleared first, so idle tasks already queued by schedule do nothing when they
// run.
DownloadBroker::~DownloadBroker() {
  *alive_ = false;
  started_.disconnect();
  for (auto& held : held_) {
    // Disconnecting before cancelling keeps the cancel from calling on_failed or on_finished on
    // records and a broker being torn down.
    held->connections.clear();
    if (!held->ended) webkit_download_cancel(held->download.get());
  }
}

void DownloadBroker::on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<DownloadBroker*>(data);
  auto route = self->lookup_(webkit_download_get_web_view(download));
  // No route: no signals are connected and the broker never touches this download.
  if (!route) return;

  auto held = std::make_shared<Held>(self, download, std::move(*route));
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // A null request URI is passed on as an empty string rather than dereferenced.
  held->url = Url::parse(uri != nullptr ? uri : "");
  // Valid as signal user data while held_ owns the record.
  Held* raw = held.get();
  held->connections.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination),
                                 raw);
  held->connections.emplace_back(download, "failed", G_CALLBACK(on_failed), raw);
  held->connections.emplace_back(download, "finished", G_CALLBACK(on_finished), raw);
  self->held_.push_back(std::move(held));
}

gboolean DownloadBroker::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                               gpointer data) {
  auto* held = static_cast<Held*>(data);
  DownloadBroker* self = held->broker;
  // The cancel happens here, inside the signal, and TRUE marks the signal handled.
  if (!held->url) {
    webkit_download_cancel(download);
    return TRUE;
  }
  held->suggested_name = suggested != nullptr ? suggested : "";
  // The owning shared_ptr is looked up so waiting_ shares ownership. If the record is no longer
  // held, FALSE leaves the decision to other handlers or the default.
  auto it = std::find_if(self->held_.begin(), self->held_.end(),
                         [&](const auto& h) { return h.get() == held; });
  if (it == self->held_.end()) return FALSE;
  // TRUE without a destination: WebKit waits until one is set or the download is cancelled.
  self->waiting_.push_back(*it);
  self->schedule();
  return TRUE;
}

void DownloadBroker::on_failed(WebKitDownload*, GError*, gpointer data) {
  static_cast<Held*>(data)->failed = true;
}

void DownloadBroker::on_finished(WebKitDownload* download, gpointer data) {
  auto* held = static_cast<Held*>(data);
  DownloadBroker* self = held->broker;
  held->ended = true;
  if (held->url) {
    // Example: a failed download reports {url, nothing, false}, and a successful one reports the
    // path destination_path reads from WebKit's destination, with true.
    WebDownloadEvent event = DownloadFinished{
        *held->url,
        held->failed ? std::nullopt : destination_path(webkit_download_get_destination(download)),
        !held->failed};
    auto route = held->route;  // a copy: the handler may outlive this record
    (void)(*route.handler)(route.source, event);
  }
  // This drops held_'s share. A record still queued in waiting_ is later popped by ask_next, found
  // ended and skipped.
  self->forget(held);
}

void DownloadBroker::schedule() {
  // alive_ is captured by value, so the flag outlives the broker and is checked before this is
  // used.
  post_idle([alive = alive_, this] {
    if (*alive) ask_next();
  });
}

void DownloadBroker::ask_next() {
  // One question at a time: a dialog's nested loop may run this again for a later download.
  if (asking_ || waiting_.empty()) return;
  std::shared_ptr<Held> held = std::move(waiting_.front());
  waiting_.pop_front();
  // The download finished while it waited, so there is nothing to ask and the next record is
  // scheduled.
  if (held->ended) {
    schedule();
    return;
  }

  Platform& platform = pane::platform();
  const std::filesystem::path folder =
      platform.known_folder(KnownFolder::downloads).value_or(platform.temp_folder());
  WebDownloadEvent event =
      DownloadRequested{*held->url, proposed_destination(folder, held->suggested_name)};
  // The record keeps the download and a copy of the handler alive, so a window that closed while
  // its dialog was open leaves nothing dangling.
  std::shared_ptr<bool> alive = alive_;
  asking_ = true;
  // The destination is read back from the event after this call, so the handler's choice replaces
  // the proposal.
  const bool proceed = (*held->route.handler)(held->route.source, event);
  // The handler's nested loop may have destroyed the broker; then no member, not even asking_, may
  // be touched.
  if (!*alive) return;
  asking_ = false;

  // The download may have ended during the dialog; then it gets neither a destination nor a
  // cancel.
  if (!held->ended) {
    WebKitDownload* download = held->download.get();
    std::optional<std::string> uri;
    if (proceed) uri = destination_uri(std::get<DownloadRequested>(event).destination);
    if (uri) {
      // The save dialog already asked before replacing a file; WebKit would refuse otherwise.
      webkit_download_set_allow_overwrite(download, TRUE);
      webkit_download_set_destination(download, uri->c_str());
    } else {
      webkit_download_cancel(download);
    }
  }
  // Each remaining record gets its own idle task instead of a loop here, so every question starts
  // from the main loop.
  if (!waiting_.empty()) schedule();
}

void DownloadBroker::forget(Held* held) {
  held_.remove_if([&](const auto& h) { return h.get() == held; });
}

std::filesystem::path proposed_destination(const std::filesystem::path& folder,
                                           std::string_view suggested_name) {
  // Only the last component is kept. For folder "/d", name "../x.txt" gives "/d/x.txt"; ".." alone
  // is cleared, giving "/d/".
  std::filesystem::path name = std::filesystem::path(suggested_name).filename();
  if (name == "." || name == "..") name.clear();
  return folder / name;
}

std::optional<std::string> destination_uri(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  g_str_ptr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return std::nullopt;
  return std::string(uri.get());
}

std::optional<std::filesystem::path> destination_path(const char* reported) {
  if (reported == nullptr || *reported == '\0') return std::nullopt;
  // A value without the file: prefix is taken as a plain path unchanged.
  if (!g_str_has_prefix(reported, "file:")) return std::filesystem::path(reported);
  g_str_ptr path(g_filename_from_uri(reported, nullptr, nullptr));
  if (!path) return std::nullopt;
  return std::filesystem::path(path.get());
}

}  // namespace pane::gtk

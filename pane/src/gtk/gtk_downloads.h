// Downloads of the web context, held until their window's download handler has answered.
//
// WebKit asks for a destination inside its own signal; the answer may need a modal save dialog,
// which must not run nested in that signal. So the download is held (decide-destination answers
// TRUE without a destination, and WebKit waits), and the handler is asked later from an idle,
// one download at a time.
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "gtk/glib_ptr.h"
#include "pane/url.h"
#include "pane/web_view.h"

namespace pane::gtk {

/// Who is told about the downloads of one web view.
struct DownloadRoute {
  WebView source;
  std::shared_ptr<DownloadHandler> handler;
};

/// The route for a web view; nothing when it belongs to no window or its window has no download
/// handler (WebKit then saves to its default place).
using DownloadRouteLookup = std::function<std::optional<DownloadRoute>(WebKitWebView*)>;

class DownloadBroker {
 public:
  DownloadBroker(WebKitWebContext* context, DownloadRouteLookup lookup);
  /// Cancels every download that has not ended; reports nothing more.
  ~DownloadBroker();
  DownloadBroker(const DownloadBroker&) = delete;
  DownloadBroker& operator=(const DownloadBroker&) = delete;

 private:
  struct Held;

  static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer held);
  static void on_failed(WebKitDownload*, GError*, gpointer held);
  static void on_finished(WebKitDownload*, gpointer held);

  void schedule();
  void ask_next();
  void forget(Held* held);

  DownloadRouteLookup lookup_;
  std::list<std::shared_ptr<Held>> held_;
  std::deque<std::shared_ptr<Held>> waiting_;
  bool asking_ = false;
  /// Read by queued tasks on the main thread; false once the broker is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SignalConnection started_;
};

/// The destination proposed to the handler: `folder` joined with the engine's suggested file
/// name; only the name's last component is used, and an empty name leaves a trailing separator
/// (so the proposal has no file name).
std::filesystem::path proposed_destination(const std::filesystem::path& folder,
                                           std::string_view suggested_name);

/// The file URI WebKit takes as destination; nothing for a relative or unconvertible path.
std::optional<std::string> destination_uri(const std::filesystem::path& path);

/// The path of a destination WebKit reports (a file URI, or a plain path).
std::optional<std::filesystem::path> destination_path(const char* reported);

}  // namespace pane::gtk

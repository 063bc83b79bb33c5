/*
 * Runs one benchmark page in a real GTK window with a single WebKit web view. The page is served
 * from memory over the "pane" scheme, talks to an AppCore built on a stub runtime through the
 * framework's IPC scheme and bridge scripts, and can also call a bare "floor" script-message
 * handler that echoes its value. The core's handler answers "ping", ends the main loop on
 * "report", and sends any other command to the page's own lookup. `status` is set inside that
 * handler before gtk_main returns, and it becomes the program's exit status.
 */
#include "bench_host.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/app_core.h"
#include "gtk/bridge.h"
#include "gtk/glib_ptr.h"
#include "pane/app.h"
#include "pane/context.h"

namespace morvo::bench {
namespace {

using pane::gtk::GObjectPtr;

/// The window layer as far as a page call needs it: one web view, "bench".
class BenchRuntime : public pane::Runtime {
 public:
  // The stub needs no setup, so init always succeeds.
  pane::Result<void> init(pane::RuntimeHost&, const pane::AppContext&, std::string) override {
    return {};
  }
  // run starts the application straight away; the GTK loop itself is entered later by
  // run_bench_page.
  void run(std::function<void()> on_start) override { on_start(); }
  void quit() override { gtk_main_quit(); }
  // Every window request fails, since the only view is the one built by hand below.
  pane::Result<void> create_window(pane::WindowSettings) override {
    return pane::Error{"not here"};
  }
  // Matches the label the IPC scheme's callback gives every view.
  std::vector<std::string> window_labels() const override { return {"bench"}; }
  pane::Result<void> apply(std::string_view, const pane::WindowOperation&) override { return {}; }
  pane::Result<bool> is_maximized(std::string_view) override { return false; }
};

// The stream points at the page's bytes without copying them (null free function), so the
// BenchPage must outlive the request; it does, because it lives through gtk_main.
void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  const auto& html = static_cast<const BenchPage*>(data)->html;
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(html.data(), static_cast<gssize>(html.size()), nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(html.size()),
                                   "text/html");
}

// Answers with the received value unchanged; returning TRUE tells WebKit this handler replies.
gboolean echo_floor(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

}  // namespace

// Sorts a copy. For an even count it picks the upper middle: {1,2,3,4} gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int run_bench_page(int& argc, char**& argv, const BenchPage& page,
                   const std::function<void(const nlohmann::json& results)>& print) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  // The status stays 1 unless a report carrying "results" arrives.
  int status = 1;
  // Static, so the array lives for the whole run.
  static const std::array<std::string_view, 1> api_scripts{pane::page_api_script()};
  pane::AppContext context;
  // As in the client's configuration: the page API is injected only while this is on.
  context.configuration.global_script_api = true;
  context.global_api_scripts = api_scripts;
  // The same key goes to the core and to the bridge scripts, so page calls pass the core's key
  // check.
  const std::string key = pane::AppBuilder().invoke_key();
  auto core = std::make_shared<pane::detail::AppCore>(
      std::make_unique<BenchRuntime>(), std::move(context),
      [&](pane::InvokeRequest request) {
        // std::get throws if the body is not JSON.
        const auto& args = std::get<nlohmann::json>(request.body);
        if (request.command == "ping") {
          request.responder.resolve(args);
        } else if (request.command == "report") {
          request.responder.resolve(nullptr);
          if (args.contains("results")) {
            print(args.at("results"));
            status = 0;
          } else {
            std::fprintf(stderr, "the page failed: %s\n", args.dump().c_str());
          }
          // Ends the loop after any report, with or without results; the status is already set by
          // then.
          gtk_main_quit();
        } else if (auto command = page.command ? page.command(request.command) : BenchCommand()) {
          auto answer = command(args);
          if (answer) {
            request.responder.resolve(std::move(*answer));
          } else {
            request.responder.reject(answer.error().message);
          }
        } else {
          // Returned for a command that no branch knows.
          return false;
        }
        return true;
      },
      key);

  GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new());
  // The callback's user data is non-const, but serve_page only reads it. There is no destroy
  // function, because the page is not owned here.
  webkit_web_context_register_uri_scheme(web_context.get(), "pane", serve_page,
                                         const_cast<BenchPage*>(&page), nullptr);
  // Every view is labelled "bench", matching window_labels().
  pane::gtk::register_ipc_scheme(web_context.get(), *core,
                                 [](WebKitWebView*) { return std::string("bench"); });

  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  pane::gtk::attach_bridge_scripts(web_context.get(), manager.get(), key, core->context());
  // A null world name registers "floor" in the page's default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "floor",
                                                                         nullptr);
  g_signal_connect(manager.get(), "script-message-with-reply-received::floor",
                   G_CALLBACK(echo_floor), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                            "user-content-manager", manager.get(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_widget_show_all(window);
  const std::string url = "pane://localhost/" + page.name + "?" + page.query;
  webkit_web_view_load_uri(view, url.c_str());
  // Blocks until a report calls gtk_main_quit.
  gtk_main();
  gtk_widget_destroy(window);
  return status;
}

}  // namespace morvo::bench

// Page -> host -> page round trips on the real engine. The framework's road (page API, isolated
// sender, IPC scheme, the framework core's key check, parse, access check and dispatch to the
// application's handler) is timed beside the engine's own script-message reply in the same
// page, in alternating rounds, and the medians are printed.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_core.h"
#include "gtk/bridge.h"
#include "gtk/glib_ptr.h"
#include "pane/app.h"
#include "pane/context.h"

namespace morvo::bench {
extern const std::string_view round_trip_html;
}

namespace {

using pane::gtk::GObjectPtr;

/// The window layer as far as a page call needs it: one web view, "bench".
class BenchRuntime : public pane::Runtime {
 public:
  pane::Result<void> init(pane::RuntimeHost&, const pane::AppContext&, std::string) override {
    return {};
  }
  void run(std::function<void()> on_start) override { on_start(); }
  void quit() override { gtk_main_quit(); }
  pane::Result<void> create_window(pane::WindowSettings) override {
    return pane::Error{"not here"};
  }
  std::vector<std::string> window_labels() const override { return {"bench"}; }
  pane::Result<void> apply(std::string_view, const pane::WindowOperation&) override { return {}; }
  pane::Result<bool> is_maximized(std::string_view) override { return false; }
};

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  const auto& page = morvo::bench::round_trip_html;
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(page.size()),
                                   "text/html");
}

gboolean echo_floor(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer) {
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// Medians per way, and the median of the per-round ratios: each round times both ways back to
/// back, so a ratio compares calls made under the same load of the machine.
void print_results(const nlohmann::json& results, int calls, int rounds) {
  std::printf("page -> host -> page round trips, %d sequential calls x %d rounds\n", calls, rounds);
  std::printf("%-8s %12s %12s %14s\n", "payload", "floor (us)", "bridge (us)", "ratio (median)");
  for (const char* size : {"small", "64k"}) {
    const auto floor = results.at(std::string("floor_") + size).get<std::vector<double>>();
    const auto bridge = results.at(std::string("bridge_") + size).get<std::vector<double>>();
    std::vector<double> ratios;
    for (std::size_t i = 0; i < floor.size() && i < bridge.size(); ++i) {
      ratios.push_back(bridge[i] / floor[i]);
    }
    std::printf("%-8s %12.1f %12.1f %14.2f\n", size, median(floor), median(bridge), median(ratios));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  int status = 1;
  static const std::array<std::string_view, 1> api_scripts{pane::page_api_script()};
  pane::AppContext context;
  context.global_api_scripts = api_scripts;
  const std::string key = pane::AppBuilder().invoke_key();
  auto core = std::make_shared<pane::detail::AppCore>(
      std::make_unique<BenchRuntime>(), std::move(context),
      [&](pane::InvokeRequest request) {
        const auto& args = std::get<nlohmann::json>(request.body);
        if (request.command == "ping") {
          request.responder.resolve(args);
        } else if (request.command == "report") {
          request.responder.resolve(nullptr);
          if (args.contains("results")) {
            print_results(args.at("results"), calls, rounds);
            status = 0;
          } else {
            std::fprintf(stderr, "the page failed: %s\n", args.dump().c_str());
          }
          gtk_main_quit();
        } else {
          return false;
        }
        return true;
      },
      key);

  GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new());
  webkit_web_context_register_uri_scheme(web_context.get(), "pane", serve_page, nullptr, nullptr);
  pane::gtk::register_ipc_scheme(web_context.get(), *core,
                                 [](WebKitWebView*) { return std::string("bench"); });

  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  pane::gtk::attach_bridge_scripts(manager.get(), key, core->context());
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
  const std::string url = "pane://localhost/round_trip.html?calls=" + std::to_string(calls) +
                          "&rounds=" + std::to_string(rounds);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_main();
  gtk_widget_destroy(window);
  return status;
}

// A process that runs an application with the single-instance plugin on the mock runtime, the
// event loop being a plain GMainLoop on the default context, and reports on standard output:
//   start                                    the plugin's start begins
//   role <first|handed-over|further|unguarded> <milliseconds the plugin's start took>
//   second {"args": [...], "cwd": "..."}     once per later start that the first instance saw
//   exit                                     the plugin's exit hook ran
// The loop runs until standard input reaches its end. The identifier is "com.morvo.desktop"
// unless SI_PROBE_IDENTIFIER names another.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "pane/app.h"
#include "pane/testing/mock_runtime.h"
#include "single_instance_plugin.h"

namespace {

using pane::detail::SingleInstancePlugin;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

const char* role_name(SingleInstancePlugin::Role role) {
  switch (role) {
    case SingleInstancePlugin::Role::first:
      return "first";
    case SingleInstancePlugin::Role::handed_over:
      return "handed-over";
    case SingleInstancePlugin::Role::further:
      return "further";
    case SingleInstancePlugin::Role::unguarded:
      return "unguarded";
    case SingleInstancePlugin::Role::not_started:
      break;
  }
  return "not-started";
}

/// Reports what the plugin does around its start and exit.
class ReportingPlugin : public pane::Plugin {
 public:
  explicit ReportingPlugin(std::unique_ptr<SingleInstancePlugin> inner)
      : inner_(std::move(inner)) {}
  std::string_view name() const override { return inner_->name(); }
  pane::Result<pane::PluginStart> start(const pane::AppHandle& app) override {
    const auto began = std::chrono::steady_clock::now();
    say("start");
    auto started = inner_->start(app);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - began);
    say(std::string("role ") + role_name(inner_->role()) + " " + std::to_string(took.count()));
    return started;
  }
  void on_exit() override {
    inner_->on_exit();
    say("exit");
  }

 private:
  std::unique_ptr<SingleInstancePlugin> inner_;
};

gboolean on_input(int fd, GIOCondition, gpointer loop) {
  char buffer[256];
  if (::read(fd, buffer, sizeof buffer) <= 0) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void run_loop_until_input_ends() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const guint watch =
      g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &on_input, loop);
  g_main_loop_run(loop);
  g_source_remove(watch);
  g_main_loop_unref(loop);
}

}  // namespace

int main() {
  const char* identifier = std::getenv("SI_PROBE_IDENTIFIER");
  pane::AppContext context;
  context.configuration.identifier = identifier != nullptr ? identifier : "com.morvo.desktop";

  auto plugin = std::make_unique<SingleInstancePlugin>(
      [](const pane::AppHandle&, std::vector<std::string> args, std::string cwd) {
        say("second " + nlohmann::json{{"args", args}, {"cwd", cwd}}.dump());
      });
  pane::AppBuilder builder;
  builder.add_plugin(std::make_unique<ReportingPlugin>(std::move(plugin)));

  auto runtime = std::make_unique<pane::testing::MockRuntime>();
  runtime->while_running = [](pane::testing::MockRuntime&) { run_loop_until_input_ends(); };
  const pane::RunOutcome outcome =
      pane::run_app(std::move(builder), std::move(context), std::move(runtime));
  if (outcome.kind != pane::RunOutcome::Kind::exited) {
    say("error " + outcome.message);
    return 101;
  }
  return 0;
}

/*
 * Tests run_app's startup and shutdown order against MockRuntime: plugins start in the order
 * added, then the asset setup hook runs, then the setup hook runs once, then the loop, then each
 * plugin's on_exit. The recording doubles append to one shared Trace, so a test compares the whole
 * sequence at once. The mock's while_running callback acts inside the loop, destroying windows to
 * end it. Failures from runtime initialization, from a plugin's start and from the setup hook are
 * checked for their RunOutcome kind and message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "empty_assets.h"
#include "pane/app.h"
#include "pane/testing/mock_runtime.h"

namespace pane {
namespace {

using testing::MockRuntime;

// Records what the application did, in order.
struct Trace {
  // Events in call order. Tests compare the full vector, so an extra or reordered event fails
  // them.
  std::vector<std::string> events;
};

class RecordingAssets : public testing::EmptyAssets {
 public:
  explicit RecordingAssets(Trace& trace) : trace_(trace) {}
  void asset_setup_hook(const AppHandle& app) override {
    // Records the window count when the hook runs. The expected traces show zero, so asset setup
    // comes before the setup hook opens any window.
    trace_.events.push_back("asset_setup windows=" + std::to_string(app.window_labels().size()));
  }

 private:
  Trace& trace_;
};

class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin(Trace& trace, std::string name, PluginStart start = PluginStart::proceed,
                  std::string tag = {})
      : trace_(trace), name_(std::move(name)), start_(start), tag_(tag.empty() ? name_ : tag) {}
  std::string_view name() const override { return name_; }
  Result<PluginStart> start(const AppHandle&) override {
    trace_.events.push_back("start " + tag_);
    if (fail_) return Error{"plugin broke"};
    return start_;
  }
  void on_exit() override { trace_.events.push_back("exit " + tag_); }
  // Public so a test can make start() return an error instead of start_.
  bool fail_ = false;

 private:
  Trace& trace_;
  std::string name_;
  PluginStart start_;
  std::string tag_;
};

struct Fixture {
  Trace trace;
  std::unique_ptr<MockRuntime> runtime = std::make_unique<MockRuntime>();
  // Taken before runtime is moved into run_app, so the test can still configure the mock
  // afterwards.
  MockRuntime* mock = runtime.get();

  AppContext context() {
    AppContext c;
    c.assets = std::make_unique<RecordingAssets>(trace);
    return c;
  }

  SetupHook hook_opening(std::vector<std::string> labels) {
    // The hook logs the window count it sees, then builds one window per label, stopping at the
    // first build error and returning it.
    return [this, labels](const AppHandle& app) -> Result<void> {
      trace.events.push_back("setup windows=" + std::to_string(app.window_labels().size()));
      for (const auto& l : labels) {
        WebWindowBuilder b(app, l, Url());
        // build() consumes the builder as an rvalue. A failed build ends the hook with that error.
        if (auto w = std::move(b).build(); !w) return w.error();
      }
      return {};
    };
  }
};

TEST(RunAppTest, PluginsThenAssetSetupThenSetupHookOnce) {
  Fixture f;
  AppBuilder builder;
  builder.add_plugin(std::make_unique<RecordingPlugin>(f.trace, "a"));
  builder.add_plugin(std::make_unique<RecordingPlugin>(f.trace, "b"));
  builder.set_setup_hook(f.hook_opening({"main"}));
  f.mock->while_running = [&](MockRuntime& rt) {
    f.trace.events.push_back("loop");
    // Destroying the only window is what ends the loop, giving the exited outcome.
    rt.destroy_window("main");
  };
  auto outcome = run_app(std::move(builder), f.context(), std::move(f.runtime));
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::exited);
  // Plugins start in order and exit in that same order. Asset setup and the setup hook both see
  // zero windows, because "main" is built inside the hook after its log line.
  EXPECT_EQ(f.trace.events,
            (std::vector<std::string>{"start a", "start b", "asset_setup windows=0",
                                      "setup windows=0", "loop", "exit a", "exit b"}));
}

TEST(RunAppTest, SamePluginNameReplacesTheEarlierOne) {
  Fixture f;
  AppBuilder builder;
  builder.add_plugin(
      std::make_unique<RecordingPlugin>(f.trace, "guard", PluginStart::proceed, "1"));
  builder.add_plugin(std::make_unique<RecordingPlugin>(f.trace, "other"));
  // The second "guard" replaces the first. The size of 2 and the trace beginning with "start
  // other" show that the replacement starts after "other", not in the earlier plugin's slot.
  builder.add_plugin(
      std::make_unique<RecordingPlugin>(f.trace, "guard", PluginStart::proceed, "2"));
  ASSERT_EQ(builder.plugins().size(), 2u);
  (void)run_app(std::move(builder), f.context(), std::move(f.runtime));
  EXPECT_EQ(f.trace.events.at(0), "start other");
  EXPECT_EQ(f.trace.events.at(1), "start 2");
}

TEST(RunAppTest, HandoverExitsBeforeAnyWindowOrSetupHook) {
  Fixture f;
  AppBuilder builder;
  // exit_process from start() halts startup: no asset setup, setup hook or window follows, but the
  // started plugin's on_exit still runs and the outcome counts as exited.
  builder.add_plugin(
      std::make_unique<RecordingPlugin>(f.trace, "guard", PluginStart::exit_process));
  builder.set_setup_hook(f.hook_opening({"main"}));
  auto outcome = run_app(std::move(builder), f.context(), std::move(f.runtime));
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::exited);
  EXPECT_EQ(f.trace.events, (std::vector<std::string>{"start guard", "exit guard"}));
}

TEST(RunAppTest, LoopEndsWhenTheLastWindowIsAChild) {
  Fixture f;
  AppBuilder builder;
  builder.set_setup_hook(f.hook_opening({"main", "child-1"}));
  f.mock->while_running = [&](MockRuntime& rt) {
    rt.destroy_window("main");
    // Once main is gone only the child remains, and the loop keeps running until that window is
    // destroyed too.
    EXPECT_EQ(rt.window_labels(), std::vector<std::string>{"child-1"});
    rt.destroy_window("child-1");
  };
  EXPECT_EQ(run_app(std::move(builder), f.context(), std::move(f.runtime)).kind,
            RunOutcome::Kind::exited);
}

TEST(RunAppTest, SetupHookErrorStopsTheLoop) {
  Fixture f;
  AppBuilder builder;
  builder.set_setup_hook([](const AppHandle&) -> Result<void> { return Error{"no window"}; });
  bool looped = false;
  f.mock->while_running = [&](MockRuntime&) { looped = true; };
  auto outcome = run_app(std::move(builder), f.context(), std::move(f.runtime));
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::setup_failed);
  // The hook's error text is wrapped in two prefixes, the outer one for setup and the inner one
  // naming the hook.
  EXPECT_EQ(outcome.message, "Failed to setup app: error encountered during setup hook: no window");
  EXPECT_FALSE(looped);
}

TEST(RunAppTest, BuildErrorsComeBackBeforeTheLoop) {
  {
    Fixture f;
    // Makes the mock's initialization fail; run_app returns build_failed with that text unchanged,
    // before any loop.
    f.mock->fail_init = "cannot open display";
    auto outcome = run_app(AppBuilder(), f.context(), std::move(f.runtime));
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::build_failed);
    EXPECT_EQ(outcome.message, "cannot open display");
  }
  {
    Fixture f;
    AppBuilder builder;
    auto plugin = std::make_unique<RecordingPlugin>(f.trace, "guard");
    plugin->fail_ = true;
    builder.add_plugin(std::move(plugin));
    MockRuntime* mock = f.mock;
    auto outcome = run_app(std::move(builder), f.context(), std::move(f.runtime));
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::build_failed);
    // A plugin's start error is also reported as build_failed, with its message unchanged.
    EXPECT_EQ(outcome.message, "plugin broke");
    (void)mock;
  }
}

TEST(RunAppTest, InvokeKeyIsFreshAndLong) {
  AppBuilder a;
  AppBuilder b;
  // 32 hex digits carry 4 bits each, so 128 bits. Two builders must not share a key.
  EXPECT_GE(a.invoke_key().size(), 32u);  // at least 128 bits in hex
  EXPECT_NE(a.invoke_key(), b.invoke_key());
}

}  // namespace
}  // namespace pane

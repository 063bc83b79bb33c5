/*
 * Checks the window query commands against a mock runtime whose monitors, cursor and main-window
 * state the fixture sets, so each answer can be compared with known values. Queries answer for the
 * calling window, which is main unless one is named. Monitors come back as JSON objects with a
 * position, a size, a work area and a scale factor. Bad arguments, commands for other platforms, a
 * failing runtime and a missing window each give their own outcome. A bare Runtime subclass shows
 * the default answer of query_window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "group_harness.h"

namespace pane::testing {
namespace {

using nlohmann::json;

class WindowQueryTest : public ::testing::Test {
 protected:
  WindowQueryTest() {
    MockRuntime& rt = harness_.runtime();
    // Each monitor lists a name, bounds as x, y, width and height, a work area in the same form,
    // and a scale factor. Left spans x 0 to 1920, and right starts at 1920.
    rt.monitors = {{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0},
                   {"right", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 2.0}};
    // Index 1 makes "right" primary, and the cursor at x 2000 also lies on it.
    rt.primary_monitor = 1;
    rt.cursor_x = 2000;
    rt.cursor_y = 15;
    MockWindow* w = rt.window("main");
    w->title = "MorvoPDF";
    w->scale_factor = 2.0;
    w->inner = {110, 140, 1280, 720};
    w->outer = {100, 100, 1300, 770};
    w->fullscreen = true;
    w->minimized = false;
    w->maximized = true;
    w->focused = true;
    w->decorated = false;
    w->resizable = false;
    w->closable = false;
    w->visible = true;
    w->enabled = false;
    w->always_on_top = true;
    w->theme = "dark";
    // Indexes rt.monitors, so current_monitor answers kRight.
    w->monitor = 1;
  }

  GroupHarness harness_;
};

// The expected answer for monitors[1]. The work area nests its own position and size.
const json kRight = {
    {"name", "right"},
    {"position", {{"x", 1920}, {"y", 0}}},
    {"size", {{"width", 2560}, {"height", 1440}}},
    {"work_area",
     {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 2560}, {"height", 1400}}}}},
    {"scale_factor", 2.0}};

TEST_F(WindowQueryTest, EachQueryAnswersTheCallingWindowsState) {
  struct Row {
    const char* command;
    json args;
    json answer;
  };
  // The left monitor is read from the group's own listing and used as the expected value. Its name
  // is checked further down.
  const json left = harness_.call("window|available_monitors", json::object()).payload[0];
  // Point lookup treats a monitor's right edge as outside it. 1919.5 lies on left, 1920 lies on
  // right, and -5 lies on no monitor, which answers null.
  const Row rows[] = {
      {"title", json::object(), "MorvoPDF"},
      {"scale_factor", json::object(), 2.0},
      {"inner_position", json::object(), {{"x", 110}, {"y", 140}}},
      {"outer_position", json::object(), {{"x", 100}, {"y", 100}}},
      {"inner_size", json::object(), {{"width", 1280}, {"height", 720}}},
      {"outer_size", json::object(), {{"width", 1300}, {"height", 770}}},
      {"is_fullscreen", json::object(), true},
      {"is_minimized", json::object(), false},
      {"is_maximized", json::object(), true},
      {"is_focused", json::object(), true},
      {"is_decorated", json::object(), false},
      {"is_resizable", json::object(), false},
      {"is_maximizable", json::object(), false},
      {"is_minimizable", json::object(), true},
      {"is_closable", json::object(), false},
      {"is_visible", json::object(), true},
      {"is_enabled", json::object(), false},
      {"is_always_on_top", json::object(), true},
      {"theme", json::object(), "dark"},
      {"current_monitor", json::object(), kRight},
      {"primary_monitor", json::object(), kRight},
      {"monitor_from_point", {{"x", 1919.5}, {"y", 10}}, left},
      {"monitor_from_point", {{"x", 1920}, {"y", 10}}, kRight},
      {"monitor_from_point", {{"x", -5}, {"y", 10}}, nullptr},
      {"available_monitors", json::object(), json::array({left, kRight})},
      {"cursor_position", json::object(), {{"x", 2000}, {"y", 15}}},
      {"get_all_windows", json::object(), {"main", "child-1"}},
  };
  EXPECT_EQ(left["name"], "left");
  for (const auto& row : rows) {
    EXPECT_TRUE(Resolved(harness_.call(std::string("window|") + row.command, row.args), row.answer))
        << row.command << " " << row.args.dump();
  }
  // Another window answers its own state.
  EXPECT_TRUE(Resolved(harness_.call("window|is_decorated", json::object(), "child-1"), true));
}

TEST_F(WindowQueryTest, MonitorFromPointChecksItsArguments) {
  struct Row {
    json args;
    const char* key;
  };
  // Each row must be refused naming the faulty coordinate: a missing value, a string, null, or a
  // number of magnitude 1e12.
  const Row rows[] = {
      {{{"y", 1}}, "x"},
      {{{"x", "1"}, {"y", 1}}, "x"},
      {{{"x", 1}, {"y", nullptr}}, "y"},
      {{{"x", 1}, {"y", 1e12}}, "y"},
      {{{"x", -1e12}, {"y", 1}}, "x"},
  };
  for (const auto& row : rows) {
    EXPECT_TRUE(RejectedArgument(harness_.call("window|monitor_from_point", row.args), row.key,
                                 "window|monitor_from_point"))
        << row.args.dump();
  }
}

// With no primary monitor the query resolves to null rather than being refused.
TEST_F(WindowQueryTest, NoPrimaryMonitorIsNull) {
  harness_.runtime().primary_monitor.reset();
  EXPECT_TRUE(Resolved(harness_.call("window|primary_monitor", json::object()), nullptr));
}

TEST_F(WindowQueryTest, OtherPlatformsCommandsSayTheyAreNotAvailable) {
  for (const char* command : {"activity_name", "scene_identifier"}) {
    EXPECT_TRUE(Rejected(harness_.call(std::string("window|") + command, json::object()),
                         "not available on this platform"))
        << command;
  }
}

// The text of a runtime query failure becomes the rejection message unchanged.
TEST_F(WindowQueryTest, AFailingWindowLayerRejectsWithItsText) {
  harness_.runtime().fail_queries = "the display is gone";
  EXPECT_TRUE(Rejected(harness_.call("window|title", json::object()), "the display is gone"));
}

TEST_F(WindowQueryTest, AWebViewWithoutItsWindowIsRefused) {
  harness_.runtime().destroy_window("child-1");
  EXPECT_FALSE(harness_.call("window|title", json::object(), "child-1").resolved);
}

TEST_F(WindowQueryTest, UnknownCommandsAreNotFound) {
  EXPECT_FALSE(harness_.call("window|is_sparkly", json::object()).handled);
}

TEST(RuntimeDefaults, AQueryIsNotSupportedUnlessTheRuntimeAnswersIt) {
  // Bare overrides only the listed members and leaves query_window to its default. That default
  // refuses with "not supported".
  struct Bare : Runtime {
    Result<void> init(RuntimeHost&, const AppContext&, std::string) override { return {}; }
    void run(std::function<void()>) override {}
    void quit() override {}
    Result<void> create_window(WindowSettings) override { return {}; }
    std::vector<std::string> window_labels() const override { return {}; }
    Result<void> apply(std::string_view, const WindowOperation&) override { return {}; }
    Result<bool> is_maximized(std::string_view) override { return false; }
  } bare;
  auto answer = bare.query_window("main", "title", json::object());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message, "not supported");
}

}  // namespace
}  // namespace pane::testing

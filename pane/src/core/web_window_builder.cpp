/*
 * Collects the settings for one labelled window through chained setters, then creates it. Each
 * setter stores its value and appends its kind to `settings_.applied`, in the order the calls were
 * made. `build`, called on an rvalue builder, checks that the application still exists and the
 * label is free. It then moves the settings into the runtime's `create_window`, tells the core,
 * and returns a `Window` handle keyed by the label.
 */
#include "pane/web_window_builder.h"

#include "app_core.h"

namespace pane {

WebWindowBuilder::WebWindowBuilder(AppHandle app, std::string label, Url start_url)
    : app_(std::move(app)), settings_{std::move(label), std::move(start_url)} {}

WebWindowBuilder& WebWindowBuilder::set_title(std::string title) {
  settings_.title = std::move(title);
  // Calling a setter again overwrites the value but appends to `applied` once more.
  settings_.applied.push_back(WindowSetting::title);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_size(int width, int height) {
  settings_.inner_size = Size{width, height};
  settings_.applied.push_back(WindowSetting::size);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_min_size(int width, int height) {
  settings_.min_inner_size = Size{width, height};
  settings_.applied.push_back(WindowSetting::min_size);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_frameless() {
  settings_.decorations = false;
  settings_.applied.push_back(WindowSetting::frameless);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_centered() {
  settings_.centered = true;
  settings_.applied.push_back(WindowSetting::centered);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_user_agent(std::string user_agent) {
  settings_.user_agent = std::move(user_agent);
  settings_.applied.push_back(WindowSetting::user_agent);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::add_page_script(std::string source, bool main_frame_only) {
  // Page scripts accumulate in call order, unlike the other settings, which are replaced.
  settings_.page_scripts.push_back({std::move(source), main_frame_only});
  settings_.applied.push_back(WindowSetting::page_script);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_navigation_handler(NavigationHandler handler) {
  settings_.navigation_handler = std::move(handler);
  settings_.applied.push_back(WindowSetting::navigation_handler);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_download_handler(std::shared_ptr<DownloadHandler> handler) {
  settings_.download_handler = std::move(handler);
  settings_.applied.push_back(WindowSetting::download_handler);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_new_window_handler(NewWindowHandler handler) {
  settings_.new_window_handler = std::move(handler);
  settings_.applied.push_back(WindowSetting::new_window_handler);
  return *this;
}

WebWindowBuilder& WebWindowBuilder::set_title_change_handler(TitleChangeHandler handler) {
  settings_.title_change_handler = std::move(handler);
  settings_.applied.push_back(WindowSetting::title_change_handler);
  return *this;
}

Result<Window> WebWindowBuilder::build() && {
  auto core = app_.core();
  if (!core) return Error{"the application is gone"};
  // Labels identify windows, so a duplicate is refused before anything is created.
  for (const auto& label : core->runtime().window_labels()) {
    if (label == settings_.label) {
      return Error{"a window labelled `" + settings_.label + "` already exists"};
    }
  }
  // The label is copied first because `settings_` is moved into `create_window` on the next line.
  std::string label = settings_.label;
  if (auto created = core->runtime().create_window(std::move(settings_)); !created) {
    return created.error();
  }
  // Runs only after the runtime has created the window successfully.
  core->on_window_created(label);
  return Window(app_, std::move(label));
}

}  // namespace pane

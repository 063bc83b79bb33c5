// Builds one window holding one web view. Each setter applies one setting; setting a value again
// replaces it (a replaced handler is released), except page scripts, which append.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pane/app_handle.h"
#include "pane/result.h"
#include "pane/size.h"
#include "pane/url.h"
#include "pane/web_view.h"
#include "pane/window.h"

namespace pane {

/// A script run in every new document of the web view before the page's own scripts.
struct PageScript {
  std::string source;
  bool main_frame_only = true;
};

/// Which setting a builder call applied; kept in call order so the order can be checked.
enum class WindowSetting {
  title,
  size,
  min_size,
  frameless,
  centered,
  user_agent,
  page_script,
  navigation_handler,
  download_handler,
  new_window_handler,
  title_change_handler,
};

/// Everything a window is built with. Unset settings keep the framework's defaults.
struct WindowSettings {
  std::string label;
  Url start_url;
  std::string title;
  std::optional<Size> inner_size;
  std::optional<Size> min_inner_size;
  bool decorations = true;
  bool centered = false;
  std::optional<std::string> user_agent;
  std::vector<PageScript> page_scripts;
  NavigationHandler navigation_handler;
  std::shared_ptr<DownloadHandler> download_handler;
  NewWindowHandler new_window_handler;
  TitleChangeHandler title_change_handler;
  /// The calls that filled this record, in order.
  std::vector<WindowSetting> applied;
};

class WebWindowBuilder {
 public:
  WebWindowBuilder(AppHandle app, std::string label, Url start_url);

  WebWindowBuilder& set_title(std::string title);
  WebWindowBuilder& set_size(int width, int height);
  WebWindowBuilder& set_min_size(int width, int height);
  /// No native frame and no native title bar.
  WebWindowBuilder& set_frameless();
  /// Centred on the screen when created.
  WebWindowBuilder& set_centered();
  /// The web view's whole user-agent text.
  WebWindowBuilder& set_user_agent(std::string user_agent);
  WebWindowBuilder& add_page_script(std::string source, bool main_frame_only = true);
  WebWindowBuilder& set_navigation_handler(NavigationHandler handler);
  WebWindowBuilder& set_download_handler(std::shared_ptr<DownloadHandler> handler);
  WebWindowBuilder& set_new_window_handler(NewWindowHandler handler);
  WebWindowBuilder& set_title_change_handler(TitleChangeHandler handler);

  const WindowSettings& settings() const { return settings_; }

  /// Creates the window and its web view, which then loads the start address. Fails when the
  /// label is taken, the application is gone or the window layer refuses.
  Result<Window> build() &&;

 private:
  AppHandle app_;
  WindowSettings settings_;
};

}  // namespace pane

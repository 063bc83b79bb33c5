// Pop-ups of the main window open as frameless child windows whose title follows the page.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "pane/app_handle.h"
#include "pane/web_view.h"

namespace morvo {

/// Numbers child windows; starts at 1, only grows, so labels are never reused.
extern std::atomic<std::uint64_t> ChildWindowCounter;

/// The main window's new-window handler: builds "child-<n>" with the shared window settings, a
/// title that is first the requested address, and answers `create`. When the child cannot be
/// built the page gets no window (`deny`) and everything else runs on.
pane::NewWindowDecision handle_new_window_request(const pane::AppHandle& app,
                                                  pane::NewWindowRequest request);

/// Every child window's title-change handler: the window title follows the document title.
void handle_child_title_change(const pane::WebView& source, std::string title);

}  // namespace morvo

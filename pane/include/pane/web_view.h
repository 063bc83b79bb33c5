// The web view inside a window, and the reports it raises to the application's handlers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "pane/app_handle.h"
#include "pane/size.h"
#include "pane/url.h"

namespace pane {

class Window;

/// The web view that raised a report or made a call. Every window holds exactly one web view,
/// and both carry the same label.
class WebView {
 public:
  WebView(AppHandle app, std::string label) : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  const AppHandle& app() const { return app_; }
  /// The window that holds this web view, provided it is that window's only web view.
  std::optional<Window> window() const;

 private:
  AppHandle app_;
  std::string label_;
};

// --- navigation -------------------------------------------------------------------------------

enum class NavigationDecision : bool { cancel = false, allow = true };

/// Asked before each top-level navigation; the answer is applied before any request is sent.
using NavigationHandler = std::function<NavigationDecision(const Url& target)>;

// --- downloads --------------------------------------------------------------------------------

/// A download is about to start. The handler may replace `destination`; on true the download goes
/// to the path `destination` then holds.
struct DownloadRequested {
  Url url;
  std::filesystem::path destination;
};

/// A download has ended. `path` is absent when it did not complete.
struct DownloadFinished {
  Url url;
  std::optional<std::filesystem::path> path;
  bool success = false;
};

using WebDownloadEvent = std::variant<DownloadRequested, DownloadFinished>;

/// For `DownloadRequested`: true lets the download proceed, false cancels it. For
/// `DownloadFinished` the answer is ignored.
using DownloadHandler = std::function<bool(const WebView& source, WebDownloadEvent& event)>;

// --- new windows ------------------------------------------------------------------------------

struct NewWindowFeatures {
  std::optional<Size> size;
  std::optional<Size> position;  // x in width, y in height
};

struct NewWindowRequest {
  /// The requested address; "about:blank" when the page asked for none (see
  /// new_window_address).
  Url url;
  NewWindowFeatures features;
  /// The web view that asked for the window.
  WebView opener;
};

/// The address of a new-window request as the engine reports it. A page that opens a window
/// without an address (`window.open()`, `window.open('', '_blank')`) gets a blank one, which the
/// engine reports as an empty text: that is "about:blank". Nothing for an address that does not
/// parse; such a request never reaches the handler.
std::optional<Url> new_window_address(std::string_view engine_uri);

/// `allow`: the engine handles the request its own way; `create`: the handler built `window` for
/// it; `deny`: the page gets no window.
struct NewWindowDecision {
  enum class Kind { allow, create, deny };
  Kind kind = Kind::deny;
  std::optional<std::string> window_label;

  static NewWindowDecision allow() { return {Kind::allow, std::nullopt}; }
  static NewWindowDecision deny() { return {Kind::deny, std::nullopt}; }
  static NewWindowDecision create(std::string label) { return {Kind::create, std::move(label)}; }
};

using NewWindowHandler = std::function<NewWindowDecision(NewWindowRequest request)>;

// --- titles -----------------------------------------------------------------------------------

/// Called whenever the document title of the web view changes (the empty title too).
using TitleChangeHandler = std::function<void(const WebView& source, std::string title)>;

}  // namespace pane

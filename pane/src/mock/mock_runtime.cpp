#include "pane/testing/mock_runtime.h"

#include <algorithm>
#include <cstdio>

#include "core/app_core.h"
#include "pane/app.h"
#include "pane/bridge.h"
#include "pane/events.h"

namespace pane::testing {

Result<void> MockRuntime::init(RuntimeHost& host, const AppContext&, std::string invoke_key) {
  if (fail_init) return Error{*fail_init};
  host_ = &host;
  invoke_key_ = std::move(invoke_key);
  return {};
}

void MockRuntime::run(std::function<void()> on_start) {
  ++run_calls;
  on_start();
  if (!quit_requested && while_running) while_running(*this);
}

Result<void> MockRuntime::create_window(WindowSettings settings) {
  if (fail_next_create) {
    Error e{*fail_next_create};
    fail_next_create.reset();
    return e;
  }
  auto w = std::make_unique<MockWindow>();
  w->document = new_document();
  w->title = settings.title;
  w->decorated = settings.decorations;
  if (settings.inner_size) {
    w->inner.width = w->outer.width = w->webview.width = settings.inner_size->width;
    w->inner.height = w->outer.height = w->webview.height = settings.inner_size->height;
  }
  w->settings = std::move(settings);
  created.push_back(w->settings.label);
  windows_.push_back(std::move(w));
  return {};
}

std::vector<std::string> MockRuntime::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w->settings.label);
  return labels;
}

bool MockRuntime::has_window(std::string_view label) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [&](const auto& w) { return w->settings.label == label; });
}

MockWindow* MockRuntime::window(std::string_view label) {
  for (auto& w : windows_) {
    if (w->settings.label == label) return w.get();
  }
  return nullptr;
}

Result<void> MockRuntime::apply(std::string_view label, const WindowOperation& operation) {
  operations.push_back({std::string(label), std::string(operation_name(operation))});
  MockWindow* w = window(label);
  if (w == nullptr) return Error{"window not found"};
  if (fail_operations) return Error{*fail_operations};
  std::visit(
      [&](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, op::Show>) w->visible = true;
        if constexpr (std::is_same_v<T, op::Unminimize>) w->minimized = false;
        if constexpr (std::is_same_v<T, op::SetFocus>) w->focused = true;
        if constexpr (std::is_same_v<T, op::Minimize>) w->minimized = true;
        if constexpr (std::is_same_v<T, op::Maximize>) w->maximized = true;
        if constexpr (std::is_same_v<T, op::Unmaximize>) w->maximized = false;
        if constexpr (std::is_same_v<T, op::SetTitle>) w->title = o.title;
        if constexpr (std::is_same_v<T, op::ToggleDevtools>) w->devtools_open = !w->devtools_open;
        if constexpr (std::is_same_v<T, op::CloseRequest>) {
          w->close_requested = true;
          pending_closes_.push_back(std::string(label));
        }
      },
      operation);
  return {};
}

Result<bool> MockRuntime::is_maximized(std::string_view label) {
  if (fail_maximized_query) return Error{*fail_maximized_query};
  MockWindow* w = window(label);
  if (w == nullptr) return Error{"window not found"};
  return w->maximized;
}

Result<void> MockRuntime::deliver_to_page(std::string_view label, std::string_view document,
                                          std::string script_json) {
  if (fail_deliveries) return Error{*fail_deliveries};
  if (!has_window(label)) return Error{"window not found"};
  // Pages are handed ASCII only, so the text can go into a script as it is.
  if (std::any_of(script_json.begin(), script_json.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return Error{"the text for the page is not ASCII"};
  }
  if (!is_document_identity(document)) return Error{"no document identity to deliver to"};
  deliveries.push_back(
      {std::string(label), std::string(document), nlohmann::json::parse(script_json)});
  return {};
}

namespace {

nlohmann::json position_of(const MockRect& r) { return {{"x", r.x}, {"y", r.y}}; }
nlohmann::json size_of(const MockRect& r) { return {{"width", r.width}, {"height", r.height}}; }

nlohmann::json monitor_json(const std::vector<MockMonitor>& monitors,
                            std::optional<std::size_t> index) {
  if (!index || *index >= monitors.size()) return nullptr;
  const MockMonitor& m = monitors[*index];
  return {{"name", m.name},
          {"position", position_of(m.area)},
          {"size", size_of(m.area)},
          {"work_area", {{"position", position_of(m.work_area)}, {"size", size_of(m.work_area)}}},
          {"scale_factor", m.scale_factor}};
}

}  // namespace

Result<nlohmann::json> MockRuntime::query_window(std::string_view label, std::string_view what,
                                                 const nlohmann::json& args) {
  if (fail_queries) return Error{*fail_queries};
  MockWindow* w = window(label);
  if (w == nullptr) return Error{"window not found"};
  using nlohmann::json;
  if (what == "title") return json(w->title);
  if (what == "scale_factor") return json(w->scale_factor);
  if (what == "theme") return json(w->theme);
  if (what == "inner_position") return position_of(w->inner);
  if (what == "outer_position") return position_of(w->outer);
  if (what == "webview_position") return position_of(w->webview);
  if (what == "inner_size") return size_of(w->inner);
  if (what == "outer_size") return size_of(w->outer);
  if (what == "webview_size") return size_of(w->webview);
  const std::pair<std::string_view, bool> flags[] = {
      {"is_fullscreen", w->fullscreen}, {"is_minimized", w->minimized},
      {"is_maximized", w->maximized},   {"is_focused", w->focused},
      {"is_decorated", w->decorated},   {"is_resizable", w->resizable},
      {"is_maximizable", w->resizable}, {"is_minimizable", true},
      {"is_closable", w->closable},     {"is_visible", w->visible},
      {"is_enabled", w->enabled},       {"is_always_on_top", w->always_on_top},
  };
  for (const auto& [name, value] : flags) {
    if (what == name) return json(value);
  }
  if (what == "current_monitor") return monitor_json(monitors, w->monitor);
  if (what == "primary_monitor") return monitor_json(monitors, primary_monitor);
  if (what == "available_monitors") {
    json all = json::array();
    for (std::size_t i = 0; i < monitors.size(); ++i) all.push_back(monitor_json(monitors, i));
    return all;
  }
  if (what == "monitor_from_point") {
    const double x = args.value("x", 0.0);
    const double y = args.value("y", 0.0);
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const MockRect& a = monitors[i].area;
      if (x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height) {
        return monitor_json(monitors, i);
      }
    }
    return json(nullptr);
  }
  if (what == "cursor_position") return json{{"x", cursor_x}, {"y", cursor_y}};
  return Error{"unknown window query `" + std::string(what) + "`"};
}

Result<void> MockRuntime::show_menu(std::string_view label, const MenuPlacement& placement,
                                    const MenuEntry& menu, MenuActivated activated) {
  if (!has_window(label)) return Error{"window not found"};
  menus_shown.push_back({std::string(label), placement, menu, std::move(activated)});
  return {};
}

NavigationDecision MockRuntime::navigate(std::string_view label, std::string_view url) {
  MockWindow* w = window(label);
  auto parsed = Url::parse(url);
  NavigationDecision decision = NavigationDecision::allow;
  // Like the engine, an unparsable address never reaches the handler.
  if (w != nullptr && parsed && w->settings.navigation_handler) {
    decision = w->settings.navigation_handler(*parsed);
  }
  run_pending();
  return decision;
}

bool MockRuntime::download(std::string_view label, WebDownloadEvent& event) {
  MockWindow* w = window(label);
  if (w == nullptr || !w->settings.download_handler || !*w->settings.download_handler) {
    return false;
  }
  auto handler = w->settings.download_handler;  // the window may close during the dialog
  WebView source(app_handle(), std::string(label));
  return (*handler)(source, event);
}

NewWindowDecision MockRuntime::request_new_window(std::string_view label, std::string_view url,
                                                  NewWindowFeatures features) {
  MockWindow* w = window(label);
  auto parsed = new_window_address(url);
  if (w == nullptr || !parsed || !w->settings.new_window_handler) {
    return NewWindowDecision::deny();
  }
  WebView opener(app_handle(), std::string(label));
  auto handler = w->settings.new_window_handler;
  return handler(NewWindowRequest{*parsed, features, opener});
}

void MockRuntime::change_title(std::string_view label, std::string title) {
  MockWindow* w = window(label);
  if (w == nullptr || !w->settings.title_change_handler) return;
  WebView source(app_handle(), std::string(label));
  auto handler = w->settings.title_change_handler;
  handler(source, std::move(title));
}

std::optional<PageAnswer> MockRuntime::raw_page_call(std::string_view label,
                                                     std::string_view document_url,
                                                     std::string body,
                                                     std::optional<std::string> key,
                                                     std::optional<std::string> document) {
  if (host_ == nullptr) return std::nullopt;
  if (!document) {
    MockWindow* w = window(label);
    document = w != nullptr ? w->document : new_document();
  }
  std::optional<PageAnswer> answer;
  host_->on_page_call(PageCall{std::string(label), std::string(document_url), std::move(*document),
                               key.value_or(invoke_key_), std::move(body)},
                      [&answer](bool resolved, std::string payload) {
                        answer = PageAnswer{resolved, nlohmann::json::parse(payload)};
                      });
  run_pending();
  return answer;
}

std::optional<PageAnswer> MockRuntime::page_call(std::string_view label,
                                                 std::string_view document_url,
                                                 std::string_view command, nlohmann::json args,
                                                 std::optional<std::string> key,
                                                 std::optional<std::string> document) {
  nlohmann::json body = {{"cmd", command}, {"args", std::move(args)}};
  return raw_page_call(label, document_url, body.dump(), std::move(key), std::move(document));
}

void MockRuntime::destroy_window(std::string_view label) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const auto& w) { return w->settings.label == label; });
  if (it == windows_.end()) return;
  auto gone = std::move(*it);  // handlers live until the report below has been made
  windows_.erase(it);
  if (host_ != nullptr) host_->on_window_destroyed(gone->settings.label);
}

void MockRuntime::replace_document(std::string_view label) {
  MockWindow* w = window(label);
  if (w == nullptr) return;
  w->document = new_document();
  if (host_ != nullptr) host_->on_document_replaced(label);
}

std::string MockRuntime::new_document() {
  // Distinct and well-formed is all a test needs; the real bridge picks them at random.
  char text[kDocumentIdentityLength + 1];
  std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(++documents_made_));
  return text;
}

void MockRuntime::run_pending() {
  while (!pending_closes_.empty()) {
    std::string label = std::move(pending_closes_.front());
    pending_closes_.pop_front();
    if (host_ != nullptr && emit_close_requested(host_->app_handle(), label)) continue;
    destroy_window(label);
  }
}

MockApp::MockApp() : MockApp(AppContext{}) {}

MockApp::MockApp(AppContext context, InvokeHandler invoke_handler) {
  auto runtime = std::make_unique<MockRuntime>();
  runtime_ = runtime.get();
  AppBuilder builder;
  std::string key = builder.invoke_key();
  core_ = std::make_shared<detail::AppCore>(std::move(runtime), std::move(context),
                                            std::move(invoke_handler), key);
  (void)runtime_->init(*core_, core_->context(), key);
  (void)core_->start_command_groups();
}

MockApp::~MockApp() = default;

AppHandle MockApp::handle() const { return core_->handle(); }

}  // namespace pane::testing

/*
 * Holds the running application's shared state and routes each page call through it: the call's
 * key and document identity are checked, its body is parsed, access is decided against the
 * context's command authority, and the call goes either to a core command group or to the
 * application's invoke handler. AppHandle, Window and WebView reach the core through a weak
 * reference and lock it again on each call, so they fail or answer empty once the application is
 * gone. run_app moves the builder's parts into the core, initialises the runtime, starts the core
 * groups and then the plugins in order, and runs the loop whose first task runs the asset and
 * setup hooks.
 */
#include "app_core.h"

#include <algorithm>

#include "pane/bridge.h"
#include "pane/fatal.h"
#include "pane/random.h"
#include "pane/web_view.h"
#include "pane/window.h"

namespace pane::detail {

AppCore::AppCore(std::unique_ptr<Runtime> runtime, AppContext context, InvokeHandler invoke_handler,
                 std::string invoke_key)
    : runtime_(std::move(runtime)),
      context_(std::move(context)),
      invoke_handler_(std::move(invoke_handler)),
      invoke_key_(std::move(invoke_key)),
      event_bus_(std::make_unique<EventBus>(*runtime_)) {}

AppCore::~AppCore() = default;

Result<void> AppCore::start_command_groups() {
  for (auto& group : make_core_command_groups()) {
    groups_.push_back(std::move(group));
    // The group is pushed before it starts, so groups_ already holds it during its own start; the
    // first failing start returns its error as is, and the later groups are never registered.
    if (auto started = groups_.back()->start(*this); !started) return started;
  }
  return {};
}

std::vector<std::string_view> AppCore::command_group_names() const {
  std::vector<std::string_view> names;
  for (const auto& g : groups_) names.push_back(g->name());
  return names;
}

// Linear search in registration order; the first group with that name wins, and an unknown name
// gives null, which dispatch answers as not found.
CommandGroup* AppCore::find_group(std::string_view name) const {
  for (const auto& g : groups_) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

void AppCore::on_page_call(PageCall call, PageReply reply) {
  // A call without this run's key never came from the framework's own page script.
  if (call.key.size() != invoke_key_.size() ||
      !std::equal(call.key.begin(), call.key.end(), invoke_key_.begin())) {
    print_error_line("pane: dropped a page call with a wrong invoke key from web view '" +
                     call.webview_label + "'");
    return;
  }
  // The framework's sender names its document in every call; what the host hands back for the
  // call's listeners goes to that document only.
  if (!is_document_identity(call.document)) {
    print_error_line("pane: dropped a page call without its document's identity from web view '" +
                     call.webview_label + "'");
    return;
  }
  // Answers are serialised compactly (indent -1), and error_handler_t::replace substitutes invalid
  // UTF-8 in the payload instead of throwing, so a reply can always be sent.
  Responder responder([reply = std::move(reply)](bool resolved, nlohmann::json payload) {
    reply(resolved, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  auto body = parse_call_body(call.body);
  if (!body) {
    responder.reject(body.error().message);
    return;
  }
  // A document URL that does not parse still dispatches, with a null page URL, so dispatch
  // classifies the caller as a default-constructed Caller.
  auto page_url = Url::parse(call.document_url);
  dispatch(std::move(body->command), std::move(body->args), call.webview_label,
           std::move(call.document), page_url ? &*page_url : nullptr, std::move(responder));
}

void AppCore::dispatch(std::string command, nlohmann::json args, const std::string& webview_label,
                       std::string document, const Url* page_url, Responder responder) {
  Caller caller = page_url ? classify_caller(*page_url) : Caller{};
  // Every window holds one web view under the same label.
  const std::string& window_label = webview_label;
  // A context without an authority grants nothing: only local application commands pass.
  static const CommandAuthority kNoGrants({}, {}, {}, false);
  // kNoGrants is a function-local static, so the reference stays valid for the whole call; its
  // empty tables admit no grant, and its false flag leaves only the local-caller rule in
  // check_access.
  const CommandAuthority& authority =
      context_.command_authority ? *context_.command_authority : kNoGrants;
  AccessDecision decision = check_access(authority, command, window_label, webview_label, caller);
  if (decision.kind == AccessDecision::Kind::refused) {
    responder.reject(command_not_allowed_text(command));
    return;
  }
  // The request gets a copy of the responder; the local one remains for the not-found answers
  // below.
  InvokeRequest request{command,         WebView(handle(), webview_label),
                        std::move(args), std::move(decision.grants),
                        responder,       std::move(document)};
  if (decision.kind == AccessDecision::Kind::group_command) {
    // check_access returns group_command only for commands starting with "plugin:", so the prefix
    // is always there to strip; for example "plugin:window|minimize" gives group "window" and
    // command "minimize", while a command without '|' finds no group.
    std::string_view rest = std::string_view(command).substr(std::string_view("plugin:").size());
    const auto bar = rest.find('|');
    CommandGroup* group = bar == std::string_view::npos ? nullptr : find_group(rest.substr(0, bar));
    if (group == nullptr || !group->handle(rest.substr(bar + 1), request)) {
      responder.reject(command_not_found_text(command));
    }
    return;
  }
  // A handler that returns false after answering is not answered a second time; with no handler
  // set every app command is answered not found.
  const bool handled = invoke_handler_ ? invoke_handler_(std::move(request)) : false;
  if (!handled && !responder.answered()) responder.reject(command_not_found_text(command));
}

void AppCore::on_window_created(std::string_view label) {
  for (auto& g : groups_) g->on_window_created(label);
}

void AppCore::on_window_destroyed(std::string_view label) {
  // Window and web view share one label, so a destroyed window is passed on to the groups as a
  // destroyed web view.
  for (auto& g : groups_) g->on_webview_destroyed(label);
}

void AppCore::on_document_replaced(std::string_view label) {
  for (auto& g : groups_) g->on_document_replaced(label);
}

}  // namespace pane::detail

namespace pane {

// --- AppHandle, Window, WebView -------------------------------------------------------------

std::optional<Window> AppHandle::find_window(std::string_view label) const {
  auto core = core_.lock();
  // A Window is returned only while the core lives and the runtime knows the label; it does not
  // keep either alive.
  if (!core || !core->runtime().has_window(label)) return std::nullopt;
  return Window(*this, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const {
  auto core = core_.lock();
  if (!core) return {};
  return core->runtime().window_labels();
}

PathResolver AppHandle::path() const {
  auto core = core_.lock();
  // With the application gone the resolver gets an empty identifier.
  return PathResolver(core ? core->context().configuration.identifier : std::string());
}

const AppContext* AppHandle::context() const {
  auto core = core_.lock();
  return core ? &core->context() : nullptr;
}

Window::Window(const AppHandle& app, std::string label) : app_(app), label_(std::move(label)) {}

Result<void> Window::send(const WindowOperation& operation) const {
  auto core = app_.core();
  // Each operation locks the core again, so a Window copied before the application ended fails
  // here rather than touching freed state.
  if (!core) return Error{"the application is gone"};
  return core->runtime().apply(label_, operation);
}

Result<bool> Window::is_maximized() const {
  auto core = app_.core();
  if (!core) return Error{"the application is gone"};
  return core->runtime().is_maximized(label_);
}

std::optional<Window> WebView::window() const { return app_.find_window(label_); }

std::string_view operation_name(const WindowOperation& op) {
  struct Namer {
    std::string_view operator()(const op::Show&) const { return "show"; }
    std::string_view operator()(const op::Unminimize&) const { return "unminimize"; }
    std::string_view operator()(const op::SetFocus&) const { return "set_focus"; }
    std::string_view operator()(const op::Minimize&) const { return "minimize"; }
    std::string_view operator()(const op::Maximize&) const { return "maximize"; }
    std::string_view operator()(const op::Unmaximize&) const { return "unmaximize"; }
    std::string_view operator()(const op::StartDragging&) const { return "start_dragging"; }
    // Most names follow the operation's type, but CloseRequest is recorded as "close".
    std::string_view operator()(const op::CloseRequest&) const { return "close"; }
    std::string_view operator()(const op::SetTitle&) const { return "set_title"; }
    std::string_view operator()(const op::ToggleDevtools&) const { return "toggle_devtools"; }
  };
  return std::visit(Namer{}, op);
}

// --- AppBuilder and the run ------------------------------------------------------------------

// 256 bits.
AppBuilder::AppBuilder() : invoke_key_(random_hex(32)) {}

AppBuilder& AppBuilder::set_invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::add_plugin(std::unique_ptr<Plugin> plugin) {
  // A plugin whose name is already registered is removed and the new one appended, so adding A, B,
  // then a second A leaves the order B, A, which is also the start order.
  std::erase_if(plugins_, [&](const auto& p) { return p->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

// Moves each part out of the builder; run_app takes the builder by value, so only its own copy is
// emptied.
struct AppParts {
  static InvokeHandler take_handler(AppBuilder& b) { return std::move(b.invoke_handler_); }
  static std::vector<std::unique_ptr<Plugin>> take_plugins(AppBuilder& b) {
    return std::move(b.plugins_);
  }
  static SetupHook take_hook(AppBuilder& b) { return std::move(b.setup_hook_); }
  static std::string take_key(AppBuilder& b) { return std::move(b.invoke_key_); }
};

RunOutcome run_app(AppBuilder builder, AppContext context, std::unique_ptr<Runtime> runtime) {
  // 1. Shared state; handler, plugins and hook move into it.
  auto plugins = AppParts::take_plugins(builder);
  auto setup_hook = AppParts::take_hook(builder);
  auto core = std::make_shared<detail::AppCore>(std::move(runtime), std::move(context),
                                                AppParts::take_handler(builder),
                                                AppParts::take_key(builder));
  // A weak handle: the plugins and hooks receive it without extending the core's life.
  const AppHandle app = core->handle();

  // 3. Event loop and runtime.
  if (auto r = core->runtime().init(*core, core->context(), core->invoke_key()); !r) {
    return {RunOutcome::Kind::build_failed, r.error().message};
  }
  // 4. Core command groups.
  if (auto r = core->start_command_groups(); !r) {
    return {RunOutcome::Kind::build_failed, r.error().message};
  }
  // 5. Plugins, in registration order.
  auto run_exit_hooks = [&] {
    for (auto& p : plugins) p->on_exit();
  };
  for (auto& plugin : plugins) {
    auto started = plugin->start(app);
    // A failing plugin start returns at once, and no exit hook runs for the plugins already
    // started.
    if (!started) return {RunOutcome::Kind::build_failed, started.error().message};
    if (started.value() == PluginStart::exit_process) {
      run_exit_hooks();
      return {RunOutcome::Kind::exited, {}};
    }
  }

  // 6-8. The loop; its first work: configured windows (the configuration lists them as data the
  // framework does not build here), the asset setup hook, the setup hook.
  std::optional<std::string> setup_error;
  // The callback is the loop's first work; a failing setup hook records its message and asks the
  // loop to quit, and the outcome below then returns setup_failed without running the exit hooks.
  core->runtime().run([&] {
    if (core->context().assets) core->context().assets->asset_setup_hook(app);
    if (setup_hook) {
      auto r = setup_hook(app);
      if (!r) {
        setup_error =
            "Failed to setup app: error encountered during setup hook: " + r.error().message;
        core->runtime().quit();
      }
    }
  });
  if (setup_error) return {RunOutcome::Kind::setup_failed, *setup_error};

  // 9. Exit processing.
  run_exit_hooks();
  return {RunOutcome::Kind::exited, {}};
}

}  // namespace pane

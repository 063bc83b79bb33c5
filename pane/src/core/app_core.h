// The framework's shared state of one running application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command_group.h"
#include "groups/event_bus.h"
#include "groups/resource_table.h"
#include "pane/app.h"
#include "pane/context.h"
#include "pane/runtime.h"

namespace pane::detail {

class AppCore : public RuntimeHost, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::unique_ptr<Runtime> runtime, AppContext context, InvokeHandler invoke_handler,
          std::string invoke_key);
  ~AppCore() override;

  Runtime& runtime() { return *runtime_; }
  const AppContext& context() const { return context_; }
  const std::string& invoke_key() const { return invoke_key_; }
  AppHandle handle() { return AppHandle(weak_from_this()); }

  /// Registers and starts the core command groups in their fixed order.
  Result<void> start_command_groups();
  /// Group names in registration order.
  std::vector<std::string_view> command_group_names() const;
  CommandGroup* find_group(std::string_view name) const;

  /// What the groups share: the objects pages hold by id, and the event bus. The resources and
  /// event groups drop a web view's part when it goes.
  ResourceTable& resources() { return resources_; }
  EventBus& event_bus() { return *event_bus_; }

  /// A window was built: the command groups hear of it.
  void on_window_created(std::string_view label);

  // RuntimeHost
  AppHandle app_handle() override { return handle(); }
  void on_page_call(PageCall call, PageReply reply) override;
  void on_window_destroyed(std::string_view label) override;
  void on_document_replaced(std::string_view label) override;

 private:
  void dispatch(std::string command, nlohmann::json args, const std::string& webview_label,
                std::string document, const Url* page_url, Responder responder);

  std::unique_ptr<Runtime> runtime_;
  AppContext context_;
  InvokeHandler invoke_handler_;
  std::string invoke_key_;
  ResourceTable resources_;
  std::unique_ptr<EventBus> event_bus_;
  std::vector<std::unique_ptr<CommandGroup>> groups_;
};

/// The core groups in registration order (path, event, window, webview, app, resources, image,
/// menu, channel).
std::vector<std::unique_ptr<CommandGroup>> make_core_command_groups();

}  // namespace pane::detail

// plugin:resources — the table of objects that pages hold by id, and `close`, which drops one.
// A web view's resources go with it when it is destroyed.
#include "../app_core.h"
#include "arguments.h"
#include "groups.h"
#include "resource_table.h"

namespace pane::detail {
namespace {

class ResourcesGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "resources"; }

  Result<void> start(AppCore& core) override {
    table_ = &core.resources();
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    if (command != "close") return false;
    const Arguments args(request);
    auto rid = args.whole_number("rid");
    if (!rid) {
      answer(request, Result<void>(rid.error()));
      return true;
    }
    answer(request, table_->close(request.webview.label(), *rid));
    return true;
  }

  void on_webview_destroyed(std::string_view label) override {
    if (table_ != nullptr) table_->drop_webview(label);
  }

 private:
  ResourceTable* table_ = nullptr;
};

}  // namespace

std::unique_ptr<CommandGroup> make_resources_group() { return std::make_unique<ResourcesGroup>(); }

}  // namespace pane::detail

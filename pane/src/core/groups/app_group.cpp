// plugin:app — the application's identity.
#include "../app_core.h"
#include "groups.h"

namespace pane::detail {
namespace {

class AppGroup : public CommandGroup {
 public:
  std::string_view name() const override { return "app"; }

  Result<void> start(AppCore& core) override {
    core_ = &core;
    return {};
  }

  bool handle(std::string_view command, InvokeRequest& request) override {
    const auto& config = core_->context().configuration;
    if (command == "name") {
      request.responder.resolve(config.product_name);
    } else if (command == "version") {
      request.responder.resolve(config.version);
    } else if (command == "identifier") {
      request.responder.resolve(config.identifier);
    } else {
      return false;
    }
    return true;
  }

 private:
  AppCore* core_ = nullptr;
};

}  // namespace

std::unique_ptr<CommandGroup> make_app_group() { return std::make_unique<AppGroup>(); }

}  // namespace pane::detail

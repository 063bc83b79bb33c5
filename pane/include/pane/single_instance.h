// One running instance per user: a second start hands its arguments to the first and exits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pane/app.h"

namespace pane {

/// Called in the first instance, on the event-loop thread, once per later start.
using SecondInstanceCallback =
    std::function<void(const AppHandle& app, std::vector<std::string> args, std::string cwd)>;

std::unique_ptr<Plugin> make_single_instance_plugin(SecondInstanceCallback callback);

}  // namespace pane

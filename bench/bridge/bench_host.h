// What the bridge benchmarks share: a GTK program with one web view whose page (embedded at
// build time, served as pane://localhost/<name>) calls the framework's bridge and the engine's
// bare script message with reply ("floor"), and hands its results back through the bridge.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pane/result.h"

namespace morvo::bench {

/// The page's application commands beyond "ping" (answers its arguments) and "report" (ends the
/// run with {"results"} or {"error"}). Answers the command's result; an error rejects the call.
using BenchCommand = std::function<pane::Result<nlohmann::json>(const nlohmann::json& args)>;

struct BenchPage {
  /// Served as pane://localhost/<name>.
  std::string name;
  std::string_view html;
  /// Appended to the page's address, e.g. "calls=300&rounds=15".
  std::string query;
  /// Further commands of the page by name ("mark", ...).
  std::function<BenchCommand(std::string_view command)> command;
};

/// Runs the page until it reports; `print` gets its results. The exit status of the program:
/// 0 when the page reported results, 1 when it failed, 2 without a display.
int run_bench_page(int& argc, char**& argv, const BenchPage& page,
                   const std::function<void(const nlohmann::json& results)>& print);

/// The median of `values` (which must not be empty).
double median(std::vector<double> values);

}  // namespace morvo::bench

// Page -> host -> page round trips on the real engine. The framework's road (page API, isolated
// sender, IPC scheme, the framework core's key check, parse, access check and dispatch to the
// application's handler) is timed beside the engine's own script-message reply in the same
// page, in alternating rounds, and the medians are printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_host.h"

namespace morvo::bench {
extern const std::string_view round_trip_html;
}

namespace {

/// Medians per way, and the median of the per-round ratios: each round times both ways back to
/// back, so a ratio compares calls made under the same load of the machine.
void print_results(const nlohmann::json& results, int calls, int rounds) {
  using morvo::bench::median;
  std::printf("page -> host -> page round trips, %d sequential calls x %d rounds\n", calls, rounds);
  std::printf("%-8s %12s %12s %14s\n", "payload", "floor (us)", "bridge (us)", "ratio (median)");
  for (const char* size : {"small", "64k"}) {
    const auto floor = results.at(std::string("floor_") + size).get<std::vector<double>>();
    const auto bridge = results.at(std::string("bridge_") + size).get<std::vector<double>>();
    std::vector<double> ratios;
    for (std::size_t i = 0; i < floor.size() && i < bridge.size(); ++i) {
      ratios.push_back(bridge[i] / floor[i]);
    }
    std::printf("%-8s %12.1f %12.1f %14.2f\n", size, median(floor), median(bridge), median(ratios));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  const morvo::bench::BenchPage page{
      "round_trip.html",
      morvo::bench::round_trip_html,
      "calls=" + std::to_string(calls) + "&rounds=" + std::to_string(rounds),
      {}};
  return morvo::bench::run_bench_page(argc, argv, page, [&](const nlohmann::json& results) {
    print_results(results, calls, rounds);
  });
}

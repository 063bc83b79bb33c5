// Serving the embedded page decodes it anew on every request; goal: find_asset under 5 µs.
#include <benchmark/benchmark.h>

#include "lib/assets/embedded_assets.h"
#include "pane/assets.h"

namespace {

void BM_FindIndexPage(benchmark::State& state) {
  const auto table = morvo::build_embedded_asset_table();
  for (auto _ : state) {
    auto page = table.find_asset("/index.html");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_FindIndexPage);

void BM_FindAbsentKey(benchmark::State& state) {
  const auto table = morvo::build_embedded_asset_table();
  for (auto _ : state) {
    auto page = table.find_asset("/INDEX.HTML");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_FindAbsentKey);

// A request that misses three keys before the page is served.
void BM_ResolveUnknownRequest(benchmark::State& state) {
  const auto table = morvo::build_embedded_asset_table();
  for (auto _ : state) {
    auto found = pane::resolve_asset_request(table, "/some/route%20here/");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ResolveUnknownRequest);

}  // namespace

// The context build as start-up pays for it once (goal: under 100 microseconds).
#include <benchmark/benchmark.h>

#include <optional>

#include "context/app_configuration.h"
#include "context/build_context.h"
#include "context/package_identity.h"
#include "lib/assets/embedded_assets.h"

namespace {

// Construction only: start-up never destroys the record before the process ends.
void BM_BuildContext(benchmark::State& state) {
  const morvo::EmbeddedAssetTable prototype = morvo::build_embedded_asset_table();
  std::optional<pane::AppContext> context;
  for (auto _ : state) {
    // The copy is a one-entry map of static spans: noise next to the build itself.
    context = morvo::build_context(prototype);
    benchmark::DoNotOptimize(context);
    state.PauseTiming();
    context.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildContext)->Unit(benchmark::kMicrosecond);

// Steps 1 and 3 alone: configuration and identity from the constants.
void BM_ConfigurationAndIdentity(benchmark::State& state) {
  for (auto _ : state) {
    pane::AppConfiguration config = morvo::make_app_configuration();
    pane::PackageIdentity identity = morvo::make_package_identity(
        config.product_name, morvo::parse_constant_version(config.version));
    benchmark::DoNotOptimize(config);
    benchmark::DoNotOptimize(identity);
  }
}
BENCHMARK(BM_ConfigurationAndIdentity)->Unit(benchmark::kMicrosecond);

}  // namespace

// The navigation handler runs for every top-level navigation of every window.
#include <benchmark/benchmark.h>

#include "lib/window_control.h"
#include "pane/testing/mock_runtime.h"

namespace {

struct App {
  App() {
    pane::WindowSettings main;
    main.label = "main";
    (void)app.runtime().create_window(std::move(main));
  }
  pane::testing::MockApp app;
};

void BM_AllowOrdinaryPage(benchmark::State& state) {
  App a;
  const auto url = *pane::Url::parse("https://www.morvopdf.com/pdf-to-word?from=home");
  for (auto _ : state) {
    benchmark::DoNotOptimize(morvo::handle_control_navigation(a.app.handle(), "main", url));
  }
}
BENCHMARK(BM_AllowOrdinaryPage);

void BM_CancelControlUrl(benchmark::State& state) {
  App a;
  // An action the handler parses and cancels without sending an operation, so the loop measures
  // the handler, not the mock's record of operations.
  const auto url = *pane::Url::parse("https://window-control.morvo.invalid/unknown?time=1");
  for (auto _ : state) {
    benchmark::DoNotOptimize(morvo::handle_control_navigation(a.app.handle(), "main", url));
  }
}
BENCHMARK(BM_CancelControlUrl);

void BM_CancelMinimize(benchmark::State& state) {
  App a;
  const auto url = *pane::Url::parse("https://window-control.morvo.invalid/minimize?time=1");
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(morvo::handle_control_navigation(a.app.handle(), "main", url));
    // The mock records every operation; keep that record small (amortised, not paused: pausing
    // costs more than the call).
    if (++n % 1024 == 0) a.app.runtime().operations.clear();
  }
}
BENCHMARK(BM_CancelMinimize);

}  // namespace

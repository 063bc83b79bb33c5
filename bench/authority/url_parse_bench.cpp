// URL parsing: every page call parses the calling document's URL before the access check.
#include <benchmark/benchmark.h>

#include "pane/url.h"

namespace {

void BM_ParseServicePage(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pane::Url::parse("https://a.b.morvopdf.com/some/longer/path?with=query#hash"));
  }
}
BENCHMARK(BM_ParseServicePage);

void BM_ParseLocalPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pane::Url::parse("pane://localhost/index.html"));
}
BENCHMARK(BM_ParseLocalPage);

// A host that needs UTS #46 mapping goes through ICU.
void BM_ParseInternationalHost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pane::Url::parse("https://b\xC3\xBC"
                         "cher.morvopdf.com/x"));
  }
}
BENCHMARK(BM_ParseInternationalHost);

}  // namespace

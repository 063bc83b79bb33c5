// The access check of one page call (goal: under 200 ns for a granted command), its grant lookup,
// the URL pattern test, and the start-up cost of building the table.
#include <benchmark/benchmark.h>

#include <memory>

#include "context/granted_commands.h"
#include "pane/authority.h"

namespace {

// Built on first use and never deleted, so no timed loop pays for the grant table or the
// manifests; later calls only pass the static guard.
const pane::CommandAuthority& authority() {
  static const auto* built = new pane::CommandAuthority(
      pane::core_permission_manifests(), morvo::build_granted_command_table(), {}, false);
  return *built;
}

// The parse result is dereferenced unchecked, so every URL handed in must parse.
pane::Caller caller(const char* url) { return pane::classify_caller(*pane::Url::parse(url)); }

/// One access check of `command` from a page at `url` in the window (and web view) `label`.
void BM_CheckAccess(benchmark::State& state, const char* url, const char* command,
                    const char* label) {
  // The caller is classified once, outside the timed loop, so each iteration measures the check
  // alone.
  const pane::Caller page = caller(url);
  for (auto _ : state) {
    // The same label is passed as both the window and the web view label.
    auto decision = pane::check_access(authority(), command, label, label, page);
    benchmark::DoNotOptimize(decision);
  }
}
BENCHMARK_CAPTURE(BM_CheckAccess, GrantedServicePage,
                  "https://www.morvopdf.com/convert/pdf-to-word?from=home#top",
                  "plugin:window|toggle_maximize", "main");
BENCHMARK_CAPTURE(BM_CheckAccess, GrantedSubdomainChild, "https://docs.morvopdf.com/guide",
                  "plugin:path|join", "child-12");
// The host only begins like the service's host and ends under another domain.
BENCHMARK_CAPTURE(BM_CheckAccess, RefusedLookalike, "https://www.morvopdf.com.evil.test/",
                  "plugin:app|name", "main");

void BM_FindMatchingGrants(benchmark::State& state) {
  const pane::Caller page = caller("https://www.morvopdf.com/");
  for (auto _ : state) {
    auto grants =
        authority().find_matching_grants("plugin:window|start_dragging", "main", "main", page);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(BM_FindMatchingGrants);

void BM_UrlPatternMatches(benchmark::State& state) {
  // value() throws if the pattern fails to parse, which would abort the benchmark at setup.
  const auto pattern = pane::UrlPattern::parse("https://*.morvopdf.com").value();
  const auto url = *pane::Url::parse("https://a.b.morvopdf.com/some/longer/path?with=query#hash");
  // Two subdomain labels stand where the pattern has one wildcard.
  for (auto _ : state) benchmark::DoNotOptimize(pattern.matches(url));
}
BENCHMARK(BM_UrlPatternMatches);

void BM_BuildGrantedCommandTable(benchmark::State& state) {
  for (auto _ : state) {
    auto table = morvo::build_granted_command_table();
    benchmark::DoNotOptimize(table);
  }
}
// Building the table costs far more than one check, so it is reported in microseconds.
BENCHMARK(BM_BuildGrantedCommandTable)->Unit(benchmark::kMicrosecond);

void BM_CorePermissionManifests(benchmark::State& state) {
  for (auto _ : state) {
    auto manifests = pane::core_permission_manifests();
    benchmark::DoNotOptimize(manifests);
  }
}
BENCHMARK(BM_CorePermissionManifests)->Unit(benchmark::kMicrosecond);

}  // namespace

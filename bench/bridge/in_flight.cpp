// Many page calls in flight at once on the real engine: the page starts N calls without waiting
// and then awaits them all, by the framework's bridge and by the engine's bare script message
// with reply, in alternating rounds. Printed: the time until the last answer, the median and 99th
// percentile time of one call from its start to its answer, and the web process's resident memory
// at its peak during the burst above where it was before, per call.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_host.h"

namespace morvo::bench {
extern const std::string_view in_flight_html;
}

namespace {

using morvo::bench::median;

std::optional<std::string> read_word(const std::filesystem::path& file, int index) {
  std::ifstream in(file);
  std::string word;
  for (int i = 0; i <= index; ++i) {
    if (!(in >> word)) return std::nullopt;
  }
  return word;
}

/// The engine's web process: a descendant of this process named WebKitWebProcess.
std::optional<pid_t> find_web_process() {
  std::vector<pid_t> ours{getpid()};
  for (std::size_t pass = 0; pass < 4; ++pass) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      int parent = 0;
      if (std::sscanf(line.c_str() + close + 2, "%*c %d", &parent) != 1) continue;
      const pid_t pid = std::stoi(name);
      if (std::find(ours.begin(), ours.end(), parent) != ours.end() &&
          std::find(ours.begin(), ours.end(), pid) == ours.end()) {
        ours.push_back(pid);
      }
    }
  }
  for (pid_t pid : ours) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("WebKitWebProces", 0) == 0) return pid;
  }
  return std::nullopt;
}

/// Samples the resident size of one process every millisecond between start() and stop().
class PeakSampler {
 public:
  ~PeakSampler() { stop(); }

  pane::Result<void> start() {
    if (!pid_) pid_ = find_web_process();
    if (!pid_) return pane::Error{"no web process found"};
    baseline_ = resident_bytes();
    peak_ = baseline_;
    running_ = true;
    thread_ = std::thread([this] {
      while (running_) {
        peak_ = std::max(peak_.load(), resident_bytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    return {};
  }

  /// The peak above the baseline, in bytes.
  long stop() {
    if (!thread_.joinable()) return 0;
    running_ = false;
    thread_.join();
    return std::max(0L, peak_.load() - baseline_);
  }

 private:
  long resident_bytes() const {
    auto pages = read_word("/proc/" + std::to_string(*pid_) + "/statm", 1);
    return pages ? std::stol(*pages) * sysconf(_SC_PAGESIZE) : 0;
  }

  std::optional<pid_t> pid_;
  long baseline_ = 0;
  std::atomic<long> peak_{0};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

void print_results(const nlohmann::json& results, int calls, int rounds) {
  std::printf("%d calls in flight x %d rounds (medians over rounds)\n", calls, rounds);
  std::printf("%-7s %10s %10s %10s %10s %14s\n", "way", "all (ms)", "p50 (ms)", "p99 (ms)",
              "KB / call", "calls / s");
  std::vector<double> totals[2];
  int i = 0;
  for (const char* way : {"floor", "bridge"}) {
    std::vector<double> total, p50, p99, kb;
    for (const auto& round : results.at(way)) {
      total.push_back(round.at("total_ms").get<double>());
      p50.push_back(round.at("p50_ms").get<double>());
      p99.push_back(round.at("p99_ms").get<double>());
      kb.push_back(round.at("bytes").get<double>() / 1024.0 / calls);
    }
    totals[i++] = total;
    std::printf("%-7s %10.1f %10.1f %10.1f %10.2f %14.0f\n", way, median(total), median(p50),
                median(p99), median(kb), calls / (median(total) / 1000.0));
  }
  std::vector<double> ratios;
  for (std::size_t r = 0; r < totals[0].size() && r < totals[1].size(); ++r) {
    ratios.push_back(totals[1][r] / totals[0][r]);
  }
  std::printf("bridge / floor, time until the last answer (median of per-round ratios): %.2f\n",
              median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  PeakSampler sampler;
  const morvo::bench::BenchPage page{
      "in_flight.html", morvo::bench::in_flight_html,
      "calls=" + std::to_string(calls) + "&rounds=" + std::to_string(rounds),
      [&](std::string_view command) -> morvo::bench::BenchCommand {
        if (command == "sample_start") {
          return [&](const nlohmann::json&) -> pane::Result<nlohmann::json> {
            if (auto started = sampler.start(); !started) return started.error();
            return nlohmann::json(nullptr);
          };
        }
        if (command == "sample_stop") {
          return [&](const nlohmann::json&) -> pane::Result<nlohmann::json> {
            return nlohmann::json(sampler.stop());
          };
        }
        return {};
      }};
  return morvo::bench::run_bench_page(argc, argv, page, [&](const nlohmann::json& results) {
    print_results(results, calls, rounds);
  });
}

// The probe started as a child process: its standard input held open (closing it ends a first
// instance normally), standard output and error read as lines.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvo::testing {

struct ProbeLaunch {
  /// Arguments after the program.
  std::vector<std::string> args;
  std::filesystem::path cwd = "/";
  /// Environment changes over the test's own: a value sets, nothing removes.
  std::map<std::string, std::optional<std::string>> env;
};

/// A probe's end: its exit code, or the signal that ended it.
struct ProbeEnd {
  int exit_code = -1;
  int signal = 0;
};

class ProbeProcess {
 public:
  explicit ProbeProcess(const ProbeLaunch& launch);
  /// Kills and reaps a probe that is still running.
  ~ProbeProcess();
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;

  static std::filesystem::path program();

  pid_t pid() const { return pid_; }
  /// The next line that starts with `prefix` (others are kept in lines()), the prefix removed.
  std::optional<std::string> wait_for(std::string_view prefix, std::chrono::milliseconds wait);
  /// Every line read so far.
  const std::vector<std::string>& lines() const { return lines_; }
  /// Reads whatever is there without waiting.
  void drain();
  void close_input();
  void kill(int signal);
  std::optional<ProbeEnd> wait_exit(std::chrono::milliseconds wait);

 private:
  bool read_more(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  std::size_t consumed_ = 0;
  bool output_closed_ = false;
  std::optional<ProbeEnd> end_;
};

}  // namespace morvo::testing

/*
 * Starts the single-instance probe program as a child process and lets tests read its output line
 * by line and wait for it to end. The constructor builds argv and a changed environment, forks,
 * and connects one pipe to the child's standard input and another to its standard output and
 * error. read_more splits output into lines_, and wait_for scans them from the consumed_ mark
 * onward, so each line is looked at once. close_input ends the probe's loop by giving it end of
 * input. wait_exit reaps the child, records how it ended and reads the output still left.
 */
#include "probe_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace morvo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Copies the current environment except the names in changes, then adds each change that has a
// value, so a name mapped to nullopt is removed. An entry without '=' counts as a name by itself.
std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (!changes.contains(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers refer into texts, which must stay alive and unresized until execve; the trailing
// null ends the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::filesystem::path ProbeProcess::program() { return SI_PROBE_PATH; }

ProbeProcess::ProbeProcess(const ProbeLaunch& launch) {
  // argv[0] is the program path, which execve also uses as the file to run.
  std::vector<std::string> argv{program().string()};
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env = environment_with(launch.env);
  // Built before fork, so the child only calls dup2, chdir and execve.
  std::vector<char*> argv_p = pointers(argv);
  std::vector<char*> env_p = pointers(env);
  const std::string cwd = launch.cwd.string();

  int in[2];
  int out[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the probe; dup2 makes descriptors without that
  // flag, so only the three standard ones survive the exec.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    // Exit code 126 marks a failed chdir and 127 a failed exec.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv_p[0], argv_p.data(), env_p.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_ = out[0];
  ::fcntl(output_, F_SETFL, O_NONBLOCK);
}

// A child not yet reaped is killed and reaped, so no probe outlives its object.
ProbeProcess::~ProbeProcess() {
  if (!end_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (output_ >= 0) ::close(output_);
}

// Waits up to wait for output, reads one chunk and moves every complete line into lines_, keeping
// a trailing partial line for later. Returns false on timeout, error or end of output; end of
// output also sets output_closed_.
bool ProbeProcess::read_more(std::chrono::milliseconds wait) {
  pollfd p{output_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(output_, buffer, sizeof buffer);
  if (n == 0) output_closed_ = true;
  if (n <= 0) return false;
  partial_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
    lines_.push_back(partial_.substr(0, nl));
    partial_.erase(0, nl + 1);
  }
  return true;
}

// Returns the rest of the first unconsumed line that starts with prefix and marks it consumed.
// Lines passed over are consumed too, so a later call never sees them.
std::optional<std::string> ProbeProcess::wait_for(std::string_view prefix,
                                                  std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    for (; consumed_ < lines_.size(); ++consumed_) {
      if (lines_[consumed_].starts_with(prefix)) {
        return lines_[consumed_++].substr(prefix.size());
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Gives up early once output has ended, since no new line can come.
    if (left.count() <= 0 || output_closed_) return std::nullopt;
    read_more(left);
  }
}

void ProbeProcess::drain() {
  // Reads with a zero timeout until nothing more is waiting.
  while (!output_closed_ && read_more(std::chrono::milliseconds(0))) {
  }
}

void ProbeProcess::close_input() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ProbeProcess::kill(int signal) { ::kill(pid_, signal); }

// Polls waitpid every 5 ms until the child ends or wait runs out. Once end_ is set, later calls
// return it at once and the destructor no longer kills the child.
std::optional<ProbeEnd> ProbeProcess::wait_exit(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!end_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ProbeEnd end;
      if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
      end_ = end;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Output written before the exit is read in, so wait_for can still find it.
  drain();
  return end_;
}

}  // namespace morvo::testing

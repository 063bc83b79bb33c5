// Fatal errors and the process's exit paths.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace pane {

/// Thrown by fatal_error where the thread can unwind; carries nothing, the report is written.
struct FatalUnwind {};

/// Writes the fatal-error report (thread, source position, message) to standard error, then
/// unwinds the thread when it runs inside `catch_fatal`, else ends the process with exit code 101.
[[noreturn]] void fatal_error(std::string_view message,
                              std::source_location where = std::source_location::current());

/// Runs `body`; a fatal error inside it unwinds to here and the answer is false. An exception
/// leaving `body` is a fatal error too: its report is written and the answer is false.
bool catch_fatal(const std::function<void()>& body);

/// The thread's name as reports give it ("main" for the main thread).
std::string current_thread_name();
/// Names the calling thread for reports and for the system (which keeps the first 15 bytes).
void set_current_thread_name(std::string name);
/// Names the calling thread for reports only; the system's name is left as it is.
void set_current_thread_report_name(std::string_view name);

/// The calling thread's stack-overflow report: an alternate signal stack and the thread's stack
/// bounds, so an overflow is reported with the thread's name. Held for a thread's whole life by
/// every thread the program starts; the destructor disarms it.
class ThreadGuards {
 public:
  ThreadGuards();
  ~ThreadGuards();
  ThreadGuards(const ThreadGuards&) = delete;
  ThreadGuards& operator=(const ThreadGuards&) = delete;

 private:
  std::unique_ptr<char[]> alt_stack_;
};

/// Process start, first thing in main(): calls the main thread "main" in reports (the process
/// keeps its own name for ps and pgrep), arms its stack-overflow report and installs the
/// handlers for faults and for exceptions that no one catches (the fatal-error report, exit code
/// 101, on any thread).
void install_process_guards();

/// Flushes standard output and ends the process.
[[noreturn]] void exit_process(int code);

/// Writes one line to standard error.
void print_error_line(std::string_view text);

}  // namespace pane

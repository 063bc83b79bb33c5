// Fatal errors and the process's exit paths.
#pragma once

#include <functional>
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

/// Runs `body`; a fatal error inside it unwinds to here and the answer is false.
bool catch_fatal(const std::function<void()>& body);

/// The thread's name as reports give it ("main" for the main thread).
std::string current_thread_name();
void set_current_thread_name(std::string name);

/// Process start: names the main thread, installs the stack-overflow report on an alternate
/// signal stack. Call first thing in main().
void install_process_guards();

/// Flushes standard output and ends the process.
[[noreturn]] void exit_process(int code);

/// Writes one line to standard error.
void print_error_line(std::string_view text);

}  // namespace pane

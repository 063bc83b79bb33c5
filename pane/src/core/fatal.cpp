#include "pane/fatal.h"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace pane {
namespace {

// Trivial types only: the signal handler reads these.
thread_local char t_thread_name[128] = {};
thread_local std::uintptr_t t_stack_low = 0;
thread_local int t_unwind_depth = 0;

// A fault this close to the stack's low end is the stack running out: the guard page of a
// thread we start, or the kernel's guard gap below the main thread's stack.
constexpr std::uintptr_t kBelowStackWindow = 1024 * 1024;
constexpr std::uintptr_t kAboveStackWindow = 64 * 1024;
// Room for the handler itself; the size the system asks for may be smaller.
constexpr std::size_t kAltStackSize = 64 * 1024;

void write_raw(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

const char* report_name() { return t_thread_name[0] != '\0' ? t_thread_name : "<unnamed>"; }

void on_segv(int signal, siginfo_t* info, void*) {
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t low = t_stack_low;
  // Only a fault the kernel raised names an address; a sent signal does not.
  if (info->si_code > 0 && low != 0 && addr + kBelowStackWindow >= low &&
      addr < low + kAboveStackWindow) {
    write_raw("\nthread '");
    write_raw(report_name());
    write_raw("' has overflowed its stack\nfatal runtime error: stack overflow\n");
  } else {
    write_raw("\nfatal runtime error: segmentation fault in thread '");
    write_raw(report_name());
    write_raw("'\n");
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::uintptr_t current_stack_low() {
  std::uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0)
      low = reinterpret_cast<std::uintptr_t>(base);
    pthread_attr_destroy(&attr);
  }
  return low;
}

void write_report(std::string_view message, const std::source_location* where) {
  std::cerr << "\nthread '" << report_name() << "' stopped with a fatal error";
  if (where != nullptr) std::cerr << " at " << where->file_name() << ':' << where->line();
  std::cerr << ":\n" << message << '\n' << std::flush;
}

// The exception being handled, as the report's message.
std::string describe_current_exception() {
  std::exception_ptr current = std::current_exception();
  if (!current) return "terminate called without an active exception";
  std::string type = "an unknown type";
  if (const std::type_info* info = abi::__cxa_current_exception_type()) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), &std::free);
    type = status == 0 && readable ? readable.get() : info->name();
  }
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return "uncaught exception of type " + type + ": " + e.what();
  } catch (...) {
    return "uncaught exception of type " + type;
  }
}

// Any thread: an exception no one catches, an exception leaving a noexcept function or a C
// library's callback. Static objects are not destroyed: other threads may still use them.
[[noreturn]] void on_terminate() {
  write_report(describe_current_exception(), nullptr);
  std::fflush(stdout);
  std::cout.flush();
  std::_Exit(101);
}

}  // namespace

ThreadGuards::ThreadGuards() {
  alt_stack_ = std::make_unique<char[]>(kAltStackSize);
  stack_t ss{};
  ss.ss_sp = alt_stack_.get();
  ss.ss_size = kAltStackSize;
  if (sigaltstack(&ss, nullptr) != 0) alt_stack_.reset();
  t_stack_low = current_stack_low();
}

ThreadGuards::~ThreadGuards() {
  t_stack_low = 0;
  if (!alt_stack_) return;
  stack_t ss{};
  ss.ss_flags = SS_DISABLE;
  sigaltstack(&ss, nullptr);
}

std::string current_thread_name() { return report_name(); }

void set_current_thread_name(std::string name) {
  // The kernel keeps 15 bytes; reports use the full name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  set_current_thread_report_name(name);
}

void set_current_thread_report_name(std::string_view name) {
  const std::size_t n = std::min(name.size(), sizeof t_thread_name - 1);
  std::memcpy(t_thread_name, name.data(), n);
  t_thread_name[n] = '\0';
}

void print_error_line(std::string_view text) { std::cerr << text << '\n' << std::flush; }

void fatal_error(std::string_view message, std::source_location where) {
  write_report(message, &where);
  if (t_unwind_depth > 0) throw FatalUnwind{};
  exit_process(101);
}

bool catch_fatal(const std::function<void()>& body) {
  struct Depth {
    Depth() { ++t_unwind_depth; }
    ~Depth() { --t_unwind_depth; }
  } depth;
  try {
    body();
  } catch (const FatalUnwind&) {
    return false;
  } catch (const abi::__forced_unwind&) {
    throw;  // thread cancellation must go on unwinding
  } catch (...) {
    // An exception is a fatal error of this thread like any other.
    write_report(describe_current_exception(), nullptr);
    return false;
  }
  return true;
}

void install_process_guards() {
  // The process keeps its own name for ps and pgrep; only reports call this thread "main".
  set_current_thread_report_name("main");
  static ThreadGuards main_thread_guards;

  struct sigaction sa {};
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);
  std::set_terminate(on_terminate);
}

void exit_process(int code) {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr.flush();
  std::exit(code);
}

}  // namespace pane

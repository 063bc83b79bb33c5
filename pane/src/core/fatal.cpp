#include "pane/fatal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace pane {
namespace {

thread_local std::string t_thread_name;
thread_local int t_unwind_depth = 0;

// Stack bounds of the main thread, for telling a stack overflow from other faults.
std::uintptr_t g_main_stack_low = 0;
std::uintptr_t g_main_stack_high = 0;

void write_raw(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

void on_segv(int signal, siginfo_t* info, void*) {
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t page = 64 * 1024;
  if (g_main_stack_low != 0 && addr + page >= g_main_stack_low && addr < g_main_stack_low + page) {
    write_raw("\nfatal runtime error: thread 'main' has overflowed its stack\n");
  } else {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    write_raw("\nfatal runtime error: segmentation fault in thread '");
    write_raw(name);
    write_raw("' (possibly a stack overflow)\n");
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

std::string current_thread_name() {
  if (!t_thread_name.empty()) return t_thread_name;
  return "<unnamed>";
}

void set_current_thread_name(std::string name) {
  // The kernel keeps 15 bytes; reports use the full name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  t_thread_name = std::move(name);
}

void print_error_line(std::string_view text) { std::cerr << text << '\n' << std::flush; }

void fatal_error(std::string_view message, std::source_location where) {
  std::cerr << "\nthread '" << current_thread_name() << "' stopped with a fatal error at "
            << where.file_name() << ':' << where.line() << ":\n"
            << message << '\n'
            << std::flush;
  if (t_unwind_depth > 0) throw FatalUnwind{};
  exit_process(101);
}

bool catch_fatal(const std::function<void()>& body) {
  ++t_unwind_depth;
  try {
    body();
  } catch (const FatalUnwind&) {
    --t_unwind_depth;
    return false;
  }
  --t_unwind_depth;
  return true;
}

void install_process_guards() {
  set_current_thread_name("main");

  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) {
      g_main_stack_low = reinterpret_cast<std::uintptr_t>(low);
      g_main_stack_high = g_main_stack_low + size;
    }
    pthread_attr_destroy(&attr);
  }

  static char alt_stack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = sizeof alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = on_segv;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
  sigaction(SIGBUS, &sa, nullptr);
}

void exit_process(int code) {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr.flush();
  std::exit(code);
}

}  // namespace pane

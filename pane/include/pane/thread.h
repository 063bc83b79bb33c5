// Threads with a chosen stack size and name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pane/fatal.h"
#include "pane/result.h"

namespace pane {

/// A started thread whose body produces a T; join() gives it, or nothing when the body ended
/// with a fatal error.
template <class T>
class JoinHandle;

namespace detail {
struct ThreadStart {
  std::string name;
  std::size_t stack_size;
  std::function<void()> body;
};
/// Starts a pthread with exactly `stack_size` bytes of stack; an error carries the OS text.
Result<unsigned long> spawn_raw(ThreadStart start);
void join_raw(unsigned long thread);
/// The stack size the calling thread was created with (for tests).
}  // namespace detail

std::size_t current_thread_stack_size();

template <class T>
class JoinHandle {
 public:
  std::optional<T> join() && {
    detail::join_raw(thread_);
    return std::move(slot_->value);
  }

 private:
  template <class U, class F>
  friend Result<JoinHandle<U>> spawn_named_thread(std::string, std::size_t, F);
  struct Slot {
    std::optional<T> value;
  };
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
  unsigned long thread_ = 0;
};

/// Runs `body` on a new thread named `name` with exactly `stack_size` bytes of stack. A fatal
/// error in the body unwinds that thread only; join() then answers nothing.
template <class T, class F>
Result<JoinHandle<T>> spawn_named_thread(std::string name, std::size_t stack_size, F body) {
  JoinHandle<T> handle;
  auto slot = handle.slot_;
  auto started =
      detail::spawn_raw({std::move(name), stack_size, [slot, body = std::move(body)]() mutable {
                           catch_fatal([&] { slot->value.emplace(body()); });
                         }});
  if (!started) return started.error();
  handle.thread_ = started.value();
  return handle;
}

}  // namespace pane

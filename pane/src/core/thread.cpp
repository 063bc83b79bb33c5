/*
 * Starts and joins POSIX threads described by a ThreadStart. spawn_raw applies the requested stack
 * size, moves the start to the heap, hands that heap copy to the new thread, and returns the
 * pthread handle as an unsigned long that join_raw turns back into a handle. thread_entry runs on
 * the new thread: it reclaims the start, names the thread and runs the body while a ThreadGuards
 * lives.
 */
#include "pane/thread.h"

#include <pthread.h>

#include <cstring>

namespace pane {
namespace {

void* thread_entry(void* raw) {
  // Taking ownership here frees the start when the body returns, which balances the release in
  // spawn_raw.
  std::unique_ptr<detail::ThreadStart> start(static_cast<detail::ThreadStart*>(raw));
  ThreadGuards guards;
  set_current_thread_name(start->name);
  start->body();
  return nullptr;
}

}  // namespace

std::size_t current_thread_stack_size() {
  pthread_attr_t attr;
  std::size_t size = 0;
  // pthread_getattr_np is a GNU extension; when it fails, size stays 0 and 0 is returned.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

namespace detail {

Result<unsigned long> spawn_raw(ThreadStart start) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, start.stack_size);
  if (rc != 0) {
    pthread_attr_destroy(&attr);
    return Error{std::strerror(rc)};
  }
  auto owned = std::make_unique<ThreadStart>(std::move(start));
  pthread_t thread{};
  // The attribute only configures creation, so it is destroyed on both the success and the failure
  // path.
  rc = pthread_create(&thread, &attr, thread_entry, owned.get());
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return Error{std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")"};
  // Released only after pthread_create succeeds; on failure the unique_ptr still frees the start.
  owned.release();  // the thread owns it now
  return static_cast<unsigned long>(thread);
}

void join_raw(unsigned long thread) { pthread_join(static_cast<pthread_t>(thread), nullptr); }

}  // namespace detail
}  // namespace pane

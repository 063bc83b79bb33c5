// Global allocation functions: the throwing forms end the process with the failed size on
// standard error, so no code of the program has to handle allocation failure. The nothrow forms
// answer null as callers of them expect (the standard library's temporary buffers retry smaller).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Formats into a fixed stack buffer and writes with the raw write call, so the report needs no
// heap memory; if formatting fails the line is skipped, and the process aborts either way.
[[noreturn]] void report_allocation_failure(std::size_t size) {
  char line[96];
  int n = std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  if (n > 0) {
    ssize_t ignored = ::write(STDERR_FILENO, line, static_cast<size_t>(n));
    (void)ignored;
  }
  std::abort();
}

// A zero-size request asks malloc for one byte, so each success is a distinct non-null pointer, as
// operator new requires.
void* try_allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* try_allocate_aligned(std::size_t size, std::align_val_t align) noexcept {
  void* p = nullptr;
  std::size_t a = static_cast<std::size_t>(align);
  // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller alignments
  // are raised to it; an alignment of 4 becomes 8 where pointers are 8 bytes.
  if (a < sizeof(void*)) a = sizeof(void*);
  // posix_memalign reports failure through its return value and leaves p untouched; any nonzero
  // result gives null.
  if (::posix_memalign(&p, a, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

void* allocate(std::size_t size) {
  if (void* p = try_allocate(size)) return p;
  report_allocation_failure(size);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  if (void* p = try_allocate_aligned(size, align)) return p;
  report_allocation_failure(size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return try_allocate(size);
}
void* operator new(std::size_t size, std::align_val_t al) { return allocate_aligned(size, al); }
void* operator new[](std::size_t size, std::align_val_t al) { return allocate_aligned(size, al); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return try_allocate_aligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return try_allocate_aligned(size, al);
}
// Every allocation form here ends in malloc or posix_memalign, whose memory free releases, so each
// delete form forwards to free and ignores its size and alignment arguments.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// Heap peak for a benchmark program: included by exactly one source of the
// program, it replaces malloc and its relatives by glibc's own functions plus
// a count of the bytes held (malloc_usable_size of every block), so the peak
// of a load and layout is exact and costs two atomic adds a call. Under a
// sanitizer, which brings its own allocator, the counters are left out
// (heap::tracked is false).
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                    \
    __has_feature(memory_sanitizer)
#define PLEXA_BENCH_FOREIGN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLEXA_BENCH_FOREIGN_ALLOCATOR 1
#endif

namespace heap {

std::atomic<long long> held{0};
std::atomic<long long> peak{0};

#ifndef PLEXA_BENCH_FOREIGN_ALLOCATOR
constexpr bool tracked = true;

inline void add(long long size) {
  const long long now = held.fetch_add(size, std::memory_order_relaxed) + size;
  long long old = peak.load(std::memory_order_relaxed);
  while (now > old && !peak.compare_exchange_weak(old, now, std::memory_order_relaxed)) {
  }
}

inline void grew(void *p) {
  if (p)
    add(static_cast<long long>(malloc_usable_size(p)));
}

inline void shrinks(void *p) {
  if (p)
    held.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}
#else
constexpr bool tracked = false;
#endif

// Starts a new peak at what is held now; answers that.
long long restart_peak() {
  const long long now = held.load(std::memory_order_relaxed);
  peak.store(now, std::memory_order_relaxed);
  return now;
}

} // namespace heap

#ifndef PLEXA_BENCH_FOREIGN_ALLOCATOR
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *p);

void *malloc(size_t size) noexcept {
  void *p = __libc_malloc(size);
  heap::grew(p);
  return p;
}

void *calloc(size_t count, size_t size) noexcept {
  void *p = __libc_calloc(count, size);
  heap::grew(p);
  return p;
}

void *realloc(void *old, size_t size) noexcept {
  // A failed realloc keeps the old block, so count it out only on success.
  const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
  void *p = __libc_realloc(old, size);
  if (p || size == 0) {
    heap::held.fetch_sub(before, std::memory_order_relaxed);
    heap::grew(p);
  }
  return p;
}

void free(void *p) noexcept {
  heap::shrinks(p);
  __libc_free(p);
}

void *memalign(size_t alignment, size_t size) noexcept {
  void *p = __libc_memalign(alignment, size);
  heap::grew(p);
  return p;
}

void *aligned_alloc(size_t alignment, size_t size) noexcept {
  return memalign(alignment, size);
}

// Anonymous memory mapped by the program itself (the element pools map the
// regions their large blocks are cut from) counts as held while mapped. The
// allocator's own mappings do not pass here (glibc calls its internal entry),
// and nothing in these programs maps a file, so every unmapping is of memory
// counted here.
void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
  void *p = reinterpret_cast<void *>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
  if (p != MAP_FAILED && (flags & MAP_ANONYMOUS) != 0)
    heap::add(static_cast<long long>(length));
  return p;
}

int munmap(void *address, size_t length) noexcept {
  const int status = static_cast<int>(syscall(SYS_munmap, address, length));
  if (status == 0)
    heap::held.fetch_sub(static_cast<long long>(length), std::memory_order_relaxed);
  return status;
}

int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
    return 22; // EINVAL
  void *p = memalign(alignment, size);
  if (!p)
    return 12; // ENOMEM
  *out = p;
  return 0;
}
}
#endif

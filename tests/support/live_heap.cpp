/*
 * Replaces the program's global new and delete with malloc and free, through one pair of helpers
 * that add and subtract the bytes held on a shared atomic counter.
 */
#include "tests/support/live_heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The one counter of the replaced global operator new, which has no object to live in.
std::atomic<std::int64_t> live_bytes{0};

void* allocate(std::size_t size) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  live_bytes += static_cast<std::int64_t>(malloc_usable_size(p));
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  // Has to come before free, while the block can still be measured, and uses the same measure as
  // allocate, so the two cancel out.
  live_bytes -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace proof {

std::int64_t live_heap_bytes() {
  return live_bytes.load();
}

}  // namespace proof

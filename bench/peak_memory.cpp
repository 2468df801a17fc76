/*
 * Counts the bytes of live heap blocks by replacing the C allocation functions, which forward to
 * glibc. Each new block passes through counted(), which also raises the peak that peak_growth()
 * compares with the mark. Under AddressSanitizer the replacements are left out and the readings
 * are 0.
 */
#include "bench/peak_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define PHYS_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYS_SANITIZER_ALLOCATOR 1
#endif
#endif

#if !defined(PHYS_SANITIZER_ALLOCATOR)
#include <cerrno>
#include <cstring>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);
}

namespace {

size_t g_in_use = 0, g_peak = 0, g_base = 0;

void* counted(void* memory) {
  if (memory) {
    // The usable size, not the requested one, because free() gets only a pointer and must subtract
    // the same amount.
    g_in_use += malloc_usable_size(memory);
    if (g_in_use > g_peak) g_peak = g_in_use;
  }
  return memory;
}

void uncount(void* memory) {
  if (memory) g_in_use -= malloc_usable_size(memory);
}

}  // namespace

// glibc's own functions behind the process's allocation functions (the program's definitions
// take the place of the C library's for every caller, operator new and ODE included).
extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void free(void* memory) {
  // Before the release, while the block's size can still be read.
  uncount(memory);
  __libc_free(memory);
}
void* realloc(void* memory, size_t size) {
  size_t old = memory ? malloc_usable_size(memory) : 0;
  void* moved = __libc_realloc(memory, size);
  // A failed realloc keeps the old block, so its bytes stay counted; null for size 0 means glibc
  // freed it.
  if (moved || size == 0) g_in_use -= old;
  return counted(moved);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* memory = memalign(alignment, size);
  if (!memory) return ENOMEM;
  *out = memory;
  return 0;
}
}

namespace phys {
// With 500 bytes in use and a peak of 900, both become 500; reaching 700 then gives a growth of
// 200.
void mark_heap() { g_base = g_peak = g_in_use; }
size_t peak_growth() { return g_peak - g_base; }
size_t heap_in_use() { return g_in_use; }
}  // namespace phys

#else

namespace phys {
void mark_heap() {}
size_t peak_growth() { return 0; }
size_t heap_in_use() { return 0; }
}  // namespace phys

#endif

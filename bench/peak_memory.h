// The heap in use by the whole process, counted by replacements of malloc and its relatives, and
// its highest value since a mark: a benchmark's peak memory growth. Sanitizer builds keep their
// own allocator, and there both readings are 0.
#pragma once

#include <cstddef>

namespace phys {

// Marks the current heap in use as the base of the next peak_growth().
void mark_heap();

// The highest heap in use since mark_heap(), less the heap in use then, in bytes.
size_t peak_growth();

// The heap in use now, in bytes.
size_t heap_in_use();

}  // namespace phys

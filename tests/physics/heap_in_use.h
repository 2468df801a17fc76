// The bytes the process's heap holds now, as glibc counts them (small blocks and mapped ones), for
// the tests that check that memory comes back.
#pragma once

#include <cstddef>
#include <malloc.h>

namespace phys {

inline size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace phys

// The part of the host arena that is the same on both platforms: records are cut from the
// mapping in order and never given back one by one.
#include "platform/game/host_arena.h"

#include <cstring>
#include <new>

namespace game {

uint32_t HostArena::allocate(size_t size) {
  size = (size + 15) & ~size_t(15);
  if (used_ + size > capacity_) throw std::bad_alloc();
  uint8_t* record = memory_ + used_;
  used_ += size;
  std::memset(record, 0, size);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
}

}  // namespace game

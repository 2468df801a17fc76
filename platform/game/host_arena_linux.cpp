#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/game/host_arena.h"

namespace game {
namespace {

// MAP_32BIT places the mapping in the low 2 GiB, where a 32-bit address reaches it.
uint8_t* map_low(size_t size, int protection) {
  void* memory = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(memory);
}

}  // namespace

HostArena::HostArena(size_t capacity)
    : memory_(map_low(capacity, PROT_READ | PROT_WRITE)), capacity_(capacity) {}

HostArena::~HostArena() { munmap(memory_, capacity_); }

CodeArea::CodeArea(size_t size)
    : memory_(map_low(size, PROT_READ | PROT_WRITE | PROT_EXEC)), size_(size) {
  std::memset(memory_, 0xCC, size_);  // int3: a stray call traps at once
}

CodeArea::~CodeArea() { munmap(memory_, size_); }

void CodeArea::place_jump(uint32_t offset, const void* target) {
  // movabs rax, target; jmp rax
  uint8_t code[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
  uint64_t address = reinterpret_cast<uintptr_t>(target);
  std::memcpy(code + 2, &address, sizeof address);
  std::memcpy(memory_ + offset, code, sizeof code);
  __builtin___clear_cache(reinterpret_cast<char*>(memory_ + offset),
                          reinterpret_cast<char*>(memory_ + offset + sizeof code));
}

}  // namespace game

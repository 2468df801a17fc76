// Memory for host records below 4 GiB, so that 32-bit host addresses name them on 64-bit Linux as
// they do in the 32-bit game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The register call form of the game's first three operations; 32-bit Windows only has a choice.
#if defined(_WIN32) && defined(__i386__)
#define PHYS_GAME_REGISTER_CALL __fastcall
#else
#define PHYS_GAME_REGISTER_CALL
#endif

namespace game {

class HostArena {
 public:
  explicit HostArena(size_t capacity = 16u << 20);
  ~HostArena();
  HostArena(const HostArena&) = delete;
  HostArena& operator=(const HostArena&) = delete;

  // Zero-filled, 16-byte aligned; the arena is freed as a whole.
  uint32_t allocate(size_t size);
  void* pointer(uint32_t address) const {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
  }

 private:
  uint8_t* memory_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

// An executable area at a low address whose size covers every host operation's offset; each
// operation is placed at base + offset as a jump to its implementation.
class CodeArea {
 public:
  explicit CodeArea(size_t size);
  ~CodeArea();
  CodeArea(const CodeArea&) = delete;
  CodeArea& operator=(const CodeArea&) = delete;

  uintptr_t base() const { return reinterpret_cast<uintptr_t>(memory_); }
  // Writes, at base + offset, code that jumps to `target` (on Windows a function entry of 32-bit
  // code, which the plug-in's hook layer can patch).
  void place_jump(uint32_t offset, const void* target);

 private:
  uint8_t* memory_ = nullptr;
  size_t size_ = 0;
};

}  // namespace game

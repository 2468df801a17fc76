#ifdef _WIN32

#include <cstring>
#include <new>
#include <stdexcept>
#include <windows.h>

#include "platform/game/host_arena.h"

// The executable filler that the host operations are placed in. It sits in Game.dll's code
// section, so base + offset names code of the module itself, as it does in the real game. The
// `.text$0` name sorts it before the rest of the section's named parts; the size is the arena's.
asm(".section .text$0game_code,\"xr\"\n"
    ".globl _game_code_area\n"
    "_game_code_area:\n"
    ".fill 0x4D0000, 1, 0xCC\n"
    ".globl _game_code_area_end\n"
    "_game_code_area_end:\n"
    ".text\n");
extern "C" uint8_t game_code_area[];
extern "C" uint8_t game_code_area_end[];

namespace game {
namespace {

// The module that holds the code area (Game.dll, or the program it is linked into).
uintptr_t module_of_code_area() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(game_code_area), &module);
  return reinterpret_cast<uintptr_t>(module);
}

// Writes code into the read-only code section and makes the processor see it.
void write_code(uint8_t* at, const uint8_t* code, size_t size) {
  DWORD old = 0;
  if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &old)) throw std::bad_alloc();
  std::memcpy(at, code, size);
  VirtualProtect(at, size, old, &old);
  FlushInstructionCache(GetCurrentProcess(), at, size);
}

}  // namespace

HostArena::HostArena(size_t capacity)
    : memory_(static_cast<uint8_t*>(
          VirtualAlloc(nullptr, capacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))),
      capacity_(capacity) {
  if (!memory_) throw std::bad_alloc();
}

HostArena::~HostArena() { VirtualFree(memory_, 0, MEM_RELEASE); }

// The area is the module's own image from its base, so base + offset is an address in Game.dll.
CodeArea::CodeArea(size_t size)
    : memory_(reinterpret_cast<uint8_t*>(module_of_code_area())), size_(size) {
  if (!memory_) throw std::logic_error("the code area's module is not found");
}

CodeArea::~CodeArea() = default;

void CodeArea::place_jump(uint32_t offset, const void* target) {
  // A compiled function's entry: push ebp; mov ebp, esp; pop ebp; jmp rel32 target. The frame
  // instructions leave every register and the stack as they were, so the jump reaches the
  // implementation with the caller's arguments, in registers or on the stack.
  uint8_t code[9] = {0x55, 0x8B, 0xEC, 0x5D, 0xE9};
  uint8_t* at = memory_ + offset;
  // Only the filler may be overwritten: outside it lies the module's real code.
  if (offset + sizeof code > size_ || at < game_code_area ||
      at + sizeof code > game_code_area_end) {
    throw std::logic_error("a host operation's offset lies outside the code area");
  }
  const uint32_t from = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)) + sizeof code;
  const uint32_t relative = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target)) - from;
  std::memcpy(code + 5, &relative, sizeof relative);
  write_code(at, code, sizeof code);
}

}  // namespace game

#endif  // _WIN32

// Hooks small functions written into executable memory, one for each shape of code the hook layer
// must either move right or refuse, and runs them: a hooked function must give, through its detour
// and trampoline, what it gave before; a refused one must be left byte for byte as it was and
// still give it. Last, the trampolines of all the hooked ones must share one allocation.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <windows.h>

#include "platform/detours/detours.h"
#include "tests/detours/byte_text.h"

namespace {

using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;
using Function = int(__cdecl*)();

// Where a case's code lives: its entry, and helpers at fixed places after it.
struct Place {
  uint32_t entry;
  uint32_t helper() const { return entry + 0x80; }   // mov eax, 7; ret
  uint32_t get_pc() const { return entry + 0x90; }   // mov eax, [esp]; ret
  uint32_t pointer() const { return entry + 0xA0; }  // holds helper()
  // rel32 of a 5-byte call or jmp at `offset` that lands on `destination`.
  uint32_t rel(uint32_t offset, uint32_t destination) const {
    return destination - (entry + offset + 5);
  }
};

// One function: its code for a place, the attach result it must get, and what it returns.
struct Case {
  const char* name;
  Bytes (*code)(const Place&);
  hook::LONG error;
  int result;
};

const Case k_cases[] = {
    {"call_out_of_the_range",
     [](const Place& p) {
       return Bytes{0xE8} + le32(p.rel(0, p.helper())) + Bytes{0x40, 0xC3};
     },
     hook::k_no_error, 8},
    {"jmp_out_of_the_range",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x40, 0xEB, 0x05, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x40, 0xC3};
     },
     hook::k_no_error, 2},
    {"jcc_out_of_the_range",
     [](const Place&) { return Bytes{0x31, 0xC0, 0x40, 0x75, 0x03, 0x31, 0xC0, 0xC3, 0x40, 0xC3}; },
     hook::k_no_error, 2},
    // xor eax, eax; inc eax; then a branch into the patched bytes that is never taken (ZF is
    // clear, or a jnz jumps over it).
    {"jcc_into_the_moved_bytes",
     [](const Place&) { return Bytes{0x31, 0xC0, 0x40, 0x74, 0xFB, 0xC3}; },
     hook::k_error_invalid_address, 1},
    {"jcc_later_into_the_range",
     [](const Place&) { return Bytes{0x31, 0xC0, 0x40, 0x90, 0x90, 0x74, 0xFB, 0xC3}; },
     hook::k_error_invalid_address, 1},
    {"jmp_later_into_the_range",
     [](const Place&) { return Bytes{0x31, 0xC0, 0x40, 0x90, 0x90, 0x75, 0x02, 0xEB, 0xF9, 0xC3}; },
     hook::k_error_invalid_address, 1},
    {"call_later_into_the_range",
     [](const Place& p) {
       return Bytes{0x31, 0xC0, 0x40, 0x90, 0x90, 0x75, 0x05, 0xE8} + le32(p.rel(7, p.entry + 2)) +
              Bytes{0xC3};
     },
     hook::k_error_invalid_address, 1},
    {"indirect_call",
     [](const Place& p) {
       return Bytes{0xFF, 0x15} + le32(p.pointer()) + Bytes{0x40, 0xC3};
     },
     hook::k_error_not_supported, 8},
    {"hot_patch_entry",
     [](const Place&) {
       return Bytes{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 0x03, 0x00, 0x00, 0x00, 0x5D, 0xC3};
     },
     hook::k_no_error, 3},
    {"three_byte_function",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0xC3};
     },
     hook::k_error_invalid_block, 0},
    // call $+5; pop eax; sub eax, <that return address>: 0 where the call pushed the original.
    {"get_pc_by_call_and_pop",
     [](const Place& p) {
       return Bytes{0xE8} + le32(0) + Bytes{0x58, 0x2D} + le32(p.entry + 5) + Bytes{0xC3};
     },
     hook::k_no_error, 0},
    {"get_pc_by_thunk",
     [](const Place& p) {
       return Bytes{0xE8} + le32(p.rel(0, p.get_pc())) + Bytes{0x2D} + le32(p.entry + 5) +
              Bytes{0xC3};
     },
     hook::k_no_error, 0},
    // xor eax, eax; nop | loop: inc eax; nop; cmp eax, 10; jl loop | ret: the loop starts at 3.
    {"back_edge_into_the_range",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x90, 0x40, 0x90, 0x83, 0xF8, 0x0A, 0x7C, 0xF9, 0xC3};
     },
     hook::k_error_invalid_address, 10},
    {"back_edge_after_the_range",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x90, 0x90, 0x90, 0x40, 0x83, 0xF8, 0x0A, 0x7C, 0xFA, 0xC3};
     },
     hook::k_no_error, 10},
};

constexpr uint32_t k_slot = 0x100;

void* g_real = nullptr;
int g_detour_runs = 0;

int __cdecl detour() {
  ++g_detour_runs;
  return reinterpret_cast<Function>(g_real)();
}

void* at(uint32_t address) { return reinterpret_cast<void*>(uintptr_t{address}); }

// Writes every case's code and helpers, then makes the code read-execute as a module's is.
bool place_code(uint8_t* region, std::vector<Bytes>& written) {
  for (size_t i = 0; i < std::size(k_cases); ++i) {
    const Place p{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(region + i * k_slot))};
    written.push_back(k_cases[i].code(p));
    std::memcpy(at(p.entry), written.back().data(), written.back().size());
    const uint8_t helper[] = {0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3};
    const uint8_t get_pc[] = {0x8B, 0x04, 0x24, 0xC3};
    std::memcpy(at(p.helper()), helper, sizeof helper);
    std::memcpy(at(p.get_pc()), get_pc, sizeof get_pc);
    const uint32_t helper_address = p.helper();
    std::memcpy(at(p.pointer()), &helper_address, sizeof helper_address);
  }
  DWORD old = 0;
  if (!VirtualProtect(region, std::size(k_cases) * k_slot, PAGE_EXECUTE_READ, &old)) return false;
  return FlushInstructionCache(GetCurrentProcess(), region, std::size(k_cases) * k_slot) != 0;
}

hook::LONG hook_function(void*& real) {
  if (const hook::LONG error = hook::DetourTransactionBegin(); error != 0) return error;
  hook::LONG error = hook::DetourUpdateThread(GetCurrentThread());
  if (error == 0) error = hook::DetourAttach(&real, reinterpret_cast<void*>(&detour));
  if (error == 0) return hook::DetourTransactionCommit();
  hook::DetourTransactionAbort();
  return error;
}

}  // namespace

int main() {
  auto* region = static_cast<uint8_t*>(VirtualAlloc(
      nullptr, std::size(k_cases) * k_slot, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  std::vector<Bytes> written;
  if (region == nullptr || !place_code(region, written)) return 2;

  int failures = 0;
  std::vector<void*> trampolines;
  for (size_t i = 0; i < std::size(k_cases); ++i) {
    const Case& c = k_cases[i];
    const auto entry = reinterpret_cast<Function>(region + i * k_slot);
    const int before = entry();
    g_real = reinterpret_cast<void*>(entry);
    g_detour_runs = 0;
    const hook::LONG error = hook_function(g_real);
    const int after = entry();
    const bool untouched =
        std::memcmp(region + i * k_slot, written[i].data(), written[i].size()) == 0;
    const bool ok = error == c.error && before == c.result && after == c.result &&
                    g_detour_runs == (error == 0 ? 1 : 0) && (error == 0 || untouched);
    std::printf("%s %s: attach %ld, returns %d before and %d after, detour ran %d times%s\n",
                ok ? "ok  " : "FAIL", c.name, error, before, after, g_detour_runs,
                error != 0 && !untouched ? ", code changed" : "");
    if (!ok) ++failures;
    if (error == 0) trampolines.push_back(g_real);
  }

  // One allocation holds every trampoline.
  MEMORY_BASIC_INFORMATION first{};
  VirtualQuery(trampolines.front(), &first, sizeof first);
  for (void* trampoline : trampolines) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(trampoline, &info, sizeof info);
    if (info.AllocationBase != first.AllocationBase) {
      std::printf("FAIL trampoline %p is not in the allocation at %p\n", trampoline,
                  first.AllocationBase);
      ++failures;
    }
  }
  std::printf("%u trampolines in one allocation; %d failures\n",
              static_cast<unsigned>(trampolines.size()), failures);
  return failures == 0 ? 0 : 1;
}

// Hooks small functions written into executable memory, one for each shape of code the hook layer
// must either move right or refuse, and runs them: a hooked function must give, through its detour
// and trampoline, what it gave before; a refused one must be left byte for byte as it was and
// still give it. Last, the trampolines of all the hooked ones must share one allocation.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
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
  uint32_t table() const { return entry + 0xB0; }    // a case's jump table, if it has one
  // rel32 of a 5-byte call or jmp at `offset` that lands on `destination`.
  uint32_t rel(uint32_t offset, uint32_t destination) const {
    return destination - (entry + offset + 5);
  }
};

// One function: its code for a place, the attach result it must get, what it returns, and the
// entries of its jump table.
struct Case {
  const char* name;
  Bytes (*code)(const Place&);
  hook::LONG error;
  int result;
  Bytes (*table)(const Place&) = nullptr;
};

// Jump table entries: entry + each offset.
Bytes entries(const Place& p, std::initializer_list<uint32_t> offsets) {
  Bytes table;
  for (uint32_t o : offsets) table = table + le32(p.entry + o);
  return table;
}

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
    // Branches back into the patched bytes from further on in the function: each must be found
    // and the function left alone.
    // push 3; pop ecx | 3: mov eax, ecx; loop 3 | ret: counts ecx down to 1.
    {"loop_back_into_the_range",
     [](const Place&) { return Bytes{0x6A, 0x03, 0x59, 0x89, 0xC8, 0xE2, 0xFC, 0xC3}; },
     hook::k_error_invalid_address, 1},
    // xor eax, eax | 2: inc eax; nop; nop; fwait; cmp eax, 5; jne 2 | ret
    {"fwait_then_jne_back",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x40, 0x90, 0x90, 0x9B, 0x83, 0xF8, 0x05, 0x75, 0xF7, 0xC3};
     },
     hook::k_error_invalid_address, 5},
    // xor eax, eax | 2: inc eax; cmp eax, 5; 71 nops | 77: jl near 2 | ret
    {"jl_near_at_offset_77",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x40, 0x83, 0xF8, 0x05} + Bytes(71, 0x90) + Bytes{0x0F, 0x8C} +
              le32(static_cast<uint32_t>(2 - 83)) + Bytes{0xC3};
     },
     hook::k_error_invalid_address, 5},
    // xor eax, eax; jz 11 (always) | 4: inc eax; cmp eax, 5; jl 4; ret | 11: jmp 4: the loop is
    // reached only by a jump back from code after the entry's forward jump.
    {"rotated_loop_reached_backwards",
     [](const Place&) {
       return Bytes{0x31, 0xC0, 0x74, 0x07, 0x40, 0x83, 0xF8, 0x05, 0x7C, 0xFA, 0xC3, 0xEB, 0xF7};
     },
     hook::k_error_invalid_address, 5},
    // xor eax, eax | 2: inc eax; cmp eax, 2; ja 19; jmp [eax*4+table] | 15: jmp 2 | 19: ret,
    // with case 1 at 15 and cases 0 and 2 at the ret.
    {"switch_case_jumps_back",
     [](const Place& p) {
       return Bytes{0x31, 0xC0, 0x40, 0x83, 0xF8, 0x02, 0x77, 0x0B, 0xFF, 0x24, 0x85} +
              le32(p.table()) + Bytes{0xEB, 0xF1, 0xCC, 0xCC, 0xC3};
     },
     hook::k_error_invalid_address, 2,
     [](const Place& p) {
       return entries(p, {19, 15, 19});
     }},
    // xor eax, eax; nop | 3: inc eax; nop; cmp eax, 1; ja 17; jmp [eax*4+table] | 17: ret, with
    // case 0 at entry + 3.
    {"table_entry_into_the_range",
     [](const Place& p) {
       return Bytes{0x31, 0xC0, 0x90, 0x40, 0x90, 0x83, 0xF8, 0x01, 0x77, 0x07, 0xFF, 0x24, 0x85} +
              le32(p.table()) + Bytes{0xC3};
     },
     hook::k_error_invalid_address, 1,
     [](const Place& p) {
       return entries(p, {3, 17});
     }},
    // The same switch with every case after the patched bytes: hooked.
    {"switch_cases_after_the_range",
     [](const Place& p) {
       return Bytes{0x31, 0xC0, 0x90, 0x90, 0x90, 0x83, 0xF8, 0x02, 0x77, 0x09, 0xFF, 0x24, 0x85} +
              le32(p.table()) + Bytes{0x40, 0x40, 0x40, 0xC3};
     },
     hook::k_no_error, 3,
     [](const Place& p) {
       return entries(p, {17, 18, 19});
     }},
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
    if (k_cases[i].table != nullptr) {
      const Bytes table = k_cases[i].table(p);
      std::memcpy(at(p.table()), table.data(), table.size());
    }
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

  // One allocation holds every trampoline, and it is not writable.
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
    if (info.Protect != PAGE_EXECUTE_READ) {
      std::printf("FAIL trampoline %p has protection %#lx\n", trampoline, info.Protect);
      ++failures;
    }
  }
  std::printf("%u trampolines in one read-execute allocation; %d failures\n",
              static_cast<unsigned>(trampolines.size()), failures);
  return failures == 0 ? 0 : 1;
}

// Hooks copy after copy of a function while another thread calls it without pause: each copy has
// Game.dll's entry shape (push ebp; mov ebp, esp; pop ebp; jmp body), so the calling thread is
// often stopped inside the bytes the patch overwrites. Every call must give the right answer,
// through the original code or through the detour, and a call that reaches the detour must find
// the trampoline pointer already set; a torn or half-written entry crashes the process.
//   hook_race [TRIALS]
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <windows.h>

#include "platform/detours/detours.h"
#include "tests/detours/byte_text.h"

namespace {

using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;
using Function = int(__cdecl*)(int);

constexpr uint32_t k_copy_size = 32;
constexpr int k_detour_adds = 1000;

std::vector<uint8_t*> g_copies;
std::vector<void*> g_pointers;  // each copy's hook pointer: the copy, then its trampoline
std::atomic<int> g_current{-1};
std::atomic<bool> g_stop{false};
std::atomic<long> g_calls{0};
std::atomic<long> g_wrong{0};
std::atomic<long> g_old_pointer{0};
std::atomic<long> g_through_detour{0};
int g_calling = -1;  // the copy the calling thread is in, for the detour

// f(x) = x + 1 behind the forwarding entry; the body sits 16 bytes on.
Bytes copy_code(uint32_t at) {
  const uint32_t body = at + 16;
  return Bytes{0x55, 0x8B, 0xEC, 0x5D, 0xE9} + le32(body - (at + 9)) + Bytes(7, 0xCC) +
         Bytes{0x8B, 0x44, 0x24, 0x04, 0x40, 0xC3} + Bytes(10, 0xCC);
}

int __cdecl detour(int x) {
  const int copy = g_calling;
  const auto real = reinterpret_cast<Function>(g_pointers[copy]);
  if (reinterpret_cast<uint8_t*>(real) == g_copies[copy]) {
    ++g_old_pointer;  // calling it would come back here
    return x + 1 + k_detour_adds;
  }
  ++g_through_detour;
  return real(x) + k_detour_adds;
}

DWORD WINAPI call_without_pause(void*) {
  int x = 0;
  while (!g_stop.load(std::memory_order_relaxed)) {
    const int copy = g_current.load(std::memory_order_acquire);
    if (copy < 0) continue;
    g_calling = copy;
    const int result = reinterpret_cast<Function>(g_copies[copy])(x);
    if (result != x + 1 && result != x + 1 + k_detour_adds) ++g_wrong;
    ++g_calls;
    ++x;
  }
  return 0;
}

hook::LONG hook_copy(int copy) {
  if (const hook::LONG error = hook::DetourTransactionBegin(); error != 0) return error;
  hook::LONG error = hook::DetourUpdateThread(GetCurrentThread());
  if (error == 0) error = hook::DetourAttach(&g_pointers[copy], reinterpret_cast<void*>(&detour));
  if (error == 0) return hook::DetourTransactionCommit();
  hook::DetourTransactionAbort();
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 3000;
  auto* region = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, trials * k_copy_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (region == nullptr) return 2;
  for (int i = 0; i < trials; ++i) {
    uint8_t* at = region + i * k_copy_size;
    const Bytes code = copy_code(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)));
    std::memcpy(at, code.data(), code.size());
    g_copies.push_back(at);
    g_pointers.push_back(at);
  }
  DWORD old = 0;
  if (!VirtualProtect(region, trials * k_copy_size, PAGE_EXECUTE_READ, &old)) return 2;
  FlushInstructionCache(GetCurrentProcess(), region, trials * k_copy_size);

  HANDLE caller = CreateThread(nullptr, 0, &call_without_pause, nullptr, 0, nullptr);
  if (caller == nullptr) return 2;
  int failures = 0;
  for (int i = 0; i < trials; ++i) {
    g_current.store(i, std::memory_order_release);
    // Let the calling thread get going on this copy before the hook goes in under it.
    const long calls = g_calls.load();
    while (g_calls.load() < calls + 20) SwitchToThread();
    if (const hook::LONG error = hook_copy(i); error != 0) {
      std::printf("FAIL trial %d: attach %ld\n", i, error);
      ++failures;
      break;
    }
    const long hooked = g_through_detour.load();
    while (g_through_detour.load() < hooked + 5) SwitchToThread();
  }
  g_stop = true;
  WaitForSingleObject(caller, INFINITE);
  if (g_wrong != 0 || g_old_pointer != 0) ++failures;
  std::printf(
      "%d trials, %ld calls, %ld through the detour, %ld wrong results, %ld saw the old "
      "pointer; %d failures\n",
      trials, g_calls.load(), g_through_detour.load(), g_wrong.load(), g_old_pointer.load(),
      failures);
  return failures == 0 ? 0 : 1;
}

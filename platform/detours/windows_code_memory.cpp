/*
 * Reads, allocates and patches code in the running process through the Win32 virtual memory calls.
 * Existing code is patched by make_writable, write, restore and flush, with the caller holding the
 * old protection in between. Memory from allocate_executable is writable from the start, so write
 * and flush are enough there. The class itself keeps no state.
 */
#ifdef _WIN32

#include "platform/detours/windows_code_memory.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace hook {
namespace {

static_assert(sizeof(void*) == sizeof(uint32_t), "the hook layer patches 32-bit code only");

void* to_pointer(uint32_t address) { return reinterpret_cast<void*>(uintptr_t{address}); }

// Touching a guard page raises an exception and clears its guard, so those are refused; so is
// plain PAGE_EXECUTE, which does not promise read access.
bool is_readable(DWORD protect) {
    if ((protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (protect & readable) != 0;
}

}  // namespace

size_t WindowsCodeMemory::read(uint32_t address, std::span<uint8_t> out) {
    // Stay inside the committed region that holds `address`, so a short function at the end of
    // a section cannot make the read fault on the page after it.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(to_pointer(address), &info, sizeof info) == 0) return 0;
    if (info.State != MEM_COMMIT || !is_readable(info.Protect)) return 0;
    const uintptr_t region_end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
    // With 0x10 bytes left before region_end, a 64-byte request copies 16.
    const size_t count = std::min<size_t>(out.size(), region_end - uintptr_t{address});
    std::memcpy(out.data(), to_pointer(address), count);
    return count;
}

uint32_t WindowsCodeMemory::allocate_executable(uint32_t size) {
    void* memory = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    // A failed allocation gives null and so returns 0, which TrampolinePool::take checks for.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory));
}

void WindowsCodeMemory::free_executable(uint32_t address) {
    // MEM_RELEASE demands size 0 and the base address VirtualAlloc returned.
    VirtualFree(to_pointer(address), 0, MEM_RELEASE);
}

LONG WindowsCodeMemory::make_writable(uint32_t address, uint32_t size, uint32_t& saved) {
    DWORD old = 0;
    // Execute access stays on, since code in the same pages may be running meanwhile.
    if (!VirtualProtect(to_pointer(address), size, PAGE_EXECUTE_READWRITE, &old)) {
        return static_cast<LONG>(GetLastError());
    }
    saved = old;
    return k_no_error;
}

LONG WindowsCodeMemory::restore(uint32_t address, uint32_t size, uint32_t saved) {
    // VirtualProtect fails without a place to store the previous protection, though it is not
    // needed here.
    DWORD old = 0;
    if (!VirtualProtect(to_pointer(address), size, saved, &old)) {
        return static_cast<LONG>(GetLastError());
    }
    return k_no_error;
}

void WindowsCodeMemory::write(uint32_t address, std::span<const uint8_t> bytes) {
    std::memcpy(to_pointer(address), bytes.data(), bytes.size());
}

void WindowsCodeMemory::flush(uint32_t address, uint32_t size) {
    FlushInstructionCache(GetCurrentProcess(), to_pointer(address), size);
}

}  // namespace hook

#endif  // _WIN32

#ifdef _WIN32

#include "platform/detours/windows_code_memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <windows.h>

// After windows.h, whose types it uses.
#include <tlhelp32.h>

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
    // Read-execute: a trampoline slot is made writable only while it is written.
    void* memory = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READ);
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

void WindowsCodeMemory::write_atomic8(uint32_t address, std::span<const uint8_t, 8> bytes) {
    LONG64 wanted = 0;
    std::memcpy(&wanted, bytes.data(), sizeof wanted);
    auto* cell = static_cast<volatile LONG64*>(to_pointer(address));
    // lock cmpxchg8b: the one 8-byte store a 32-bit x86 makes in a single access.
    LONG64 seen = *cell;
    for (LONG64 was; (was = InterlockedCompareExchange64(cell, wanted, seen)) != seen;) seen = was;
}

void WindowsCodeMemory::flush(uint32_t address, uint32_t size) {
    FlushInstructionCache(GetCurrentProcess(), to_pointer(address), size);
}

LONG WindowsCodeMemory::suspend_other_threads() {
    stopped_.clear();
    ids_.clear();
    // Every allocation (and every free) comes first, or after resume_threads(): a stopped thread
    // may hold the heap's lock. Both lists are members, so nothing is freed when this returns.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return static_cast<LONG>(GetLastError());
    try {
        const DWORD process = GetCurrentProcessId();
        const DWORD self = GetCurrentThreadId();
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more;
             more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
                ids_.push_back(entry.th32ThreadID);
            }
        }
        stopped_.reserve(ids_.size());
    } catch (const std::bad_alloc&) {
        CloseHandle(snapshot);
        return k_error_not_enough_memory;
    }
    CloseHandle(snapshot);
    for (const DWORD id : ids_) {
        const HANDLE thread =
            OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, id);
        if (thread == nullptr) continue;  // it has ended since the snapshot
        if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
            CloseHandle(thread);
            continue;
        }
        // GetThreadContext returns once the thread has really stopped.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        if (!GetThreadContext(thread, &context)) {
            const LONG error = static_cast<LONG>(GetLastError());
            ResumeThread(thread);
            CloseHandle(thread);
            resume_threads();
            return error;
        }
        stopped_.push_back(Stopped{thread, static_cast<uint32_t>(context.Eip)});
    }
    return k_no_error;
}

LONG WindowsCodeMemory::move_threads(uint32_t from, uint32_t to) {
    for (Stopped& s : stopped_) {
        if (s.eip != from) continue;
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        if (!GetThreadContext(s.thread, &context)) return static_cast<LONG>(GetLastError());
        context.Eip = to;
        if (!SetThreadContext(s.thread, &context)) return static_cast<LONG>(GetLastError());
        s.eip = to;
    }
    return k_no_error;
}

void WindowsCodeMemory::resume_threads() {
    for (const Stopped& s : stopped_) {
        ResumeThread(s.thread);
        CloseHandle(s.thread);
    }
    stopped_.clear();
}

}  // namespace hook

#endif  // _WIN32

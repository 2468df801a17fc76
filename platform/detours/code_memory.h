// The operating-system services a hook transaction needs, addressed with 32-bit addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/detours/hook_types.h"

namespace hook {

// Reads, allocates, re-protects and writes code; one implementation per platform, one for tests.
class CodeMemory {
public:
    virtual ~CodeMemory() = default;

    // Copies up to out.size() bytes from `address`; returns how many were readable.
    virtual size_t read(uint32_t address, std::span<uint8_t> out) = 0;

    // Returns the address of `size` fresh bytes that are writable and executable, 0 on failure.
    virtual uint32_t allocate_executable(uint32_t size) = 0;

    // Releases memory from allocate_executable.
    virtual void free_executable(uint32_t address) = 0;

    // Makes [address, address+size) writable; `saved` receives what restore() needs.
    virtual LONG make_writable(uint32_t address, uint32_t size, uint32_t& saved) = 0;

    // Puts back the protection make_writable replaced.
    virtual LONG restore(uint32_t address, uint32_t size, uint32_t saved) = 0;

    // Stores bytes at an address that is currently writable.
    virtual void write(uint32_t address, std::span<const uint8_t> bytes) = 0;

    // Stores 8 bytes at an 8-aligned address that is currently writable in one memory access: a
    // thread running the code there sees the old bytes or the new ones, never a mix.
    virtual void write_atomic8(uint32_t address, std::span<const uint8_t, 8> bytes) = 0;

    // Discards stale decoded instructions after code at [address, address+size) changed.
    virtual void flush(uint32_t address, uint32_t size) = 0;

    // Stops every other thread of the process until resume_threads(), so that code they may be
    // running can be rewritten under them. On failure it returns an error code and leaves no
    // thread stopped. Allocates and frees nothing while a thread is stopped (it might hold the
    // heap lock), and neither may the caller until resume_threads().
    virtual LONG suspend_other_threads() = 0;

    // Moves every stopped thread whose next instruction is at `from` to `to`.
    virtual LONG move_threads(uint32_t from, uint32_t to) = 0;

    // Lets the threads stopped by suspend_other_threads() run again.
    virtual void resume_threads() = 0;
};

}  // namespace hook

// CodeMemory over the current Windows process (VirtualAlloc / VirtualProtect).
#pragma once

#include <vector>

#include "platform/detours/code_memory.h"

namespace hook {

// The live process's own code, for 32-bit Windows builds only.
class WindowsCodeMemory final : public CodeMemory {
public:
    size_t read(uint32_t address, std::span<uint8_t> out) override;
    uint32_t allocate_executable(uint32_t size) override;
    void free_executable(uint32_t address) override;
    LONG make_writable(uint32_t address, uint32_t size, uint32_t& saved) override;
    LONG restore(uint32_t address, uint32_t size, uint32_t saved) override;
    void write(uint32_t address, std::span<const uint8_t> bytes) override;
    void write_atomic8(uint32_t address, std::span<const uint8_t, 8> bytes) override;
    void flush(uint32_t address, uint32_t size) override;
    LONG suspend_other_threads() override;
    LONG move_threads(uint32_t from, uint32_t to) override;
    void resume_threads() override;

private:
    // A thread stopped by suspend_other_threads() and where it stands.
    struct Stopped {
        HANDLE thread;
        uint32_t eip;
    };

    std::vector<uint32_t> ids_;  // the other threads when they were last stopped
    std::vector<Stopped> stopped_;
};

}  // namespace hook

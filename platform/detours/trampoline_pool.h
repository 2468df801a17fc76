// Trampoline slots carved from shared executable pages.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/detours/code_memory.h"
#include "platform/detours/trampoline.h"

namespace hook {

// Hands out k_trampoline_capacity-byte slots from pages of a CodeMemory, so that trampolines
// share pages instead of taking an allocation (on Windows a 64 KiB reservation) each. A page goes
// back to the memory when its last slot is given back.
class TrampolinePool {
public:
    static constexpr uint32_t k_page_size = 0x1000;
    static constexpr uint32_t k_slots_per_page = k_page_size / k_trampoline_capacity;

    // The address of a free slot, from a new page of `memory` if none is free; 0 on failure.
    uint32_t take(CodeMemory& memory);

    // Frees a slot from take(); releases its page when no slot of it is in use.
    void give_back(CodeMemory& memory, uint32_t slot);

    // Drops the pool's record of its pages without releasing them, for a switch to another
    // memory: the trampolines in them stay in use.
    void forget() { pages_.clear(); }

private:
    // One page and which of its slots are handed out.
    struct Page {
        uint32_t address = 0;
        std::bitset<k_slots_per_page> used;
    };

    std::vector<Page> pages_;
};

}  // namespace hook

/*
 * Takes the first free slot of a known page and allocates a new page only when all are full. Slot
 * index and address convert through the page base.
 */
#include "platform/detours/trampoline_pool.h"

#include <new>

namespace hook {

uint32_t TrampolinePool::take(CodeMemory& memory) {
    for (Page& page : pages_) {
        if (page.used.all()) continue;
        uint32_t slot = 0;
        while (page.used.test(slot)) ++slot;
        page.used.set(slot);
        return page.address + slot * k_trampoline_capacity;
    }
    const uint32_t address = memory.allocate_executable(k_page_size);
    if (address == 0) return 0;
    try {
        pages_.push_back(Page{address, {}});
    } catch (const std::bad_alloc&) {
        // No record of the page exists, so nothing could release it later.
        memory.free_executable(address);
        return 0;
    }
    pages_.back().used.set(0);
    return address;
}

void TrampolinePool::give_back(CodeMemory& memory, uint32_t slot) {
    for (auto page = pages_.begin(); page != pages_.end(); ++page) {
        // Unsigned subtraction also skips pages above the slot: 0x1000 - 0x2000 wraps to
        // 0xFFFFF000.
        if (slot - page->address >= k_page_size) continue;
        page->used.reset((slot - page->address) / k_trampoline_capacity);
        if (page->used.none()) {
            memory.free_executable(page->address);
            pages_.erase(page);
        }
        return;
    }
}

}  // namespace hook

#include "platform/detours/trampoline_pool.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/detours/buffer_code_memory.h"

namespace {

using hook::TrampolinePool;
using hook_test::BufferCodeMemory;

constexpr uint32_t k_arena = 0x10000000;
constexpr uint32_t k_page = TrampolinePool::k_page_size;

TEST(detours_trampoline_pool, trampolines_share_pages_until_one_is_full) {
    BufferCodeMemory memory(0x00401000, 0x1000, k_arena, 2 * k_page);
    TrampolinePool pool;
    std::vector<uint32_t> slots;
    for (uint32_t i = 0; i <= TrampolinePool::k_slots_per_page; ++i) {
        slots.push_back(pool.take(memory));
    }
    for (uint32_t i = 0; i < TrampolinePool::k_slots_per_page; ++i) {
        EXPECT_EQ(slots[i], k_arena + i * hook::k_trampoline_capacity);
    }
    EXPECT_EQ(slots.back(), k_arena + k_page);  // the first slot of a second page
    EXPECT_EQ(memory.live_allocations(), 2);

    // A slot given back is handed out again before anything new is taken.
    pool.give_back(memory, slots[5]);
    EXPECT_EQ(pool.take(memory), slots[5]);
    // A page goes back to the memory with its last slot.
    pool.give_back(memory, slots.back());
    EXPECT_EQ(memory.live_allocations(), 1);
    EXPECT_EQ(memory.bad_writes, 0);
}

}  // namespace

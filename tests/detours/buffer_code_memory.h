// CodeMemory over plain buffers that stand for a 32-bit process: a code region and an arena that
// hands out trampoline memory, whose pages are read-execute until made writable, and threads that
// stand at instructions of the code.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/detours/code_memory.h"
#include "tests/detours/byte_text.h"

namespace hook_test {

// Simulated process memory that records protection changes, writes and faults it was told to
// inject.
class BufferCodeMemory final : public hook::CodeMemory {
public:
    static constexpr uint32_t k_page_size = 0x1000;
    static constexpr uint32_t k_read_execute = 0x20;
    static constexpr uint32_t k_read_write_execute = 0x40;

    BufferCodeMemory(uint32_t code_base, uint32_t code_size, uint32_t arena_base,
                     uint32_t arena_size);

    // Puts bytes into the code region regardless of protection (test setup).
    void place(uint32_t address, const Bytes& bytes);
    Bytes bytes_at(uint32_t address, uint32_t size) const;
    Bytes code_snapshot() const { return code_; }
    uint32_t page_protection(uint32_t address) const;
    int live_allocations() const;

    // Faults: allocations numbered from 0; make_writable refused for one address; stopping the
    // threads refused; moving a thread refused.
    int fail_allocation_number = -1;
    uint32_t refuse_writable_address = 0;
    hook::LONG refuse_suspend = 0;
    hook::LONG refuse_move = 0;

    // Writes that landed outside writable memory; a correct caller never makes any.
    int bad_writes = 0;
    // Writes into code while other threads ran, and thread moves while they ran.
    int writes_beside_running_threads = 0;
    std::vector<uint32_t> flushed;
    std::vector<uint32_t> atomic_writes;  // addresses of the 8-byte stores

    // Called before each write into the code region, with its address.
    std::function<void(uint32_t)> before_code_write;

    // The next instruction of each of the process's other threads.
    std::vector<uint32_t> threads;
    bool threads_stopped() const { return stopped_; }

    size_t read(uint32_t address, std::span<uint8_t> out) override;
    uint32_t allocate_executable(uint32_t size) override;
    void free_executable(uint32_t address) override;
    hook::LONG make_writable(uint32_t address, uint32_t size, uint32_t& saved) override;
    hook::LONG restore(uint32_t address, uint32_t size, uint32_t saved) override;
    void write(uint32_t address, std::span<const uint8_t> bytes) override;
    void write_atomic8(uint32_t address, std::span<const uint8_t, 8> bytes) override;
    void flush(uint32_t address, uint32_t size) override;
    hook::LONG suspend_other_threads() override;
    hook::LONG move_threads(uint32_t from, uint32_t to) override;
    void resume_threads() override;

private:
    // One trampoline allocation inside the arena.
    struct Block {
        uint32_t address;
        uint32_t size;
        bool live;
    };

    bool in_code(uint32_t address, uint32_t size) const;
    bool in_live_block(uint32_t address, uint32_t size) const;
    // The protection slot of the page that holds `address`, in the code or the arena.
    uint32_t* protection_of(uint32_t address);
    void set_protection(uint32_t address, uint32_t size, uint32_t protection);

    uint32_t code_base_;
    Bytes code_;
    std::vector<uint32_t> pages_;
    uint32_t arena_base_;
    Bytes arena_;
    std::vector<uint32_t> arena_pages_;
    bool stopped_ = false;
    uint32_t arena_used_ = 0;
    int allocation_count_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace hook_test

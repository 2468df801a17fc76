// CodeMemory over plain buffers that stand for a 32-bit process: a code region whose pages are
// read-execute until made writable, and an arena that hands out trampoline memory.
#pragma once

#include <cstdint>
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

    // Faults: allocations numbered from 0; make_writable refused for one address.
    int fail_allocation_number = -1;
    uint32_t refuse_writable_address = 0;

    // Writes that landed outside writable memory; a correct caller never makes any.
    int bad_writes = 0;
    std::vector<uint32_t> flushed;

    size_t read(uint32_t address, std::span<uint8_t> out) override;
    uint32_t allocate_executable(uint32_t size) override;
    void free_executable(uint32_t address) override;
    hook::LONG make_writable(uint32_t address, uint32_t size, uint32_t& saved) override;
    hook::LONG restore(uint32_t address, uint32_t size, uint32_t saved) override;
    void write(uint32_t address, std::span<const uint8_t> bytes) override;
    void flush(uint32_t address, uint32_t size) override;

private:
    // One trampoline allocation inside the arena.
    struct Block {
        uint32_t address;
        uint32_t size;
        bool live;
    };

    bool in_code(uint32_t address, uint32_t size) const;
    bool in_live_block(uint32_t address, uint32_t size) const;
    void set_protection(uint32_t address, uint32_t size, uint32_t protection);

    uint32_t code_base_;
    Bytes code_;
    std::vector<uint32_t> pages_;
    uint32_t arena_base_;
    Bytes arena_;
    uint32_t arena_used_ = 0;
    int allocation_count_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace hook_test

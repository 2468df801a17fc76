#include "tests/detours/buffer_code_memory.h"

#include <algorithm>

namespace hook_test {

BufferCodeMemory::BufferCodeMemory(uint32_t code_base, uint32_t code_size, uint32_t arena_base,
                                   uint32_t arena_size)
    : code_base_(code_base),
      code_(code_size, 0xCC),
      pages_((code_size + k_page_size - 1) / k_page_size, k_read_execute),
      arena_base_(arena_base),
      arena_(arena_size, 0),
      arena_pages_((arena_size + k_page_size - 1) / k_page_size, k_read_execute) {}

void BufferCodeMemory::place(uint32_t address, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), code_.begin() + (address - code_base_));
}

Bytes BufferCodeMemory::bytes_at(uint32_t address, uint32_t size) const {
    if (in_code(address, size)) {
        const auto first = code_.begin() + (address - code_base_);
        return Bytes(first, first + size);
    }
    // Any range not wholly inside the code region is taken to be in the arena, whether or not its
    // block is still live.
    const auto first = arena_.begin() + (address - arena_base_);
    return Bytes(first, first + size);
}

uint32_t BufferCodeMemory::page_protection(uint32_t address) const {
    return *const_cast<BufferCodeMemory*>(this)->protection_of(address);
}

uint32_t* BufferCodeMemory::protection_of(uint32_t address) {
    if (address - code_base_ < code_.size()) return &pages_[(address - code_base_) / k_page_size];
    return &arena_pages_[(address - arena_base_) / k_page_size];
}

int BufferCodeMemory::live_allocations() const {
    return static_cast<int>(
        std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.live; }));
}

size_t BufferCodeMemory::read(uint32_t address, std::span<uint8_t> out) {
    if (!in_code(address, 1)) return 0;
    // A read that runs past the end is cut short: with 0x1000 bytes of code, asking for 64 at
    // offset 0xFF0 gives 16.
    const size_t count = std::min<size_t>(out.size(), code_.size() - (address - code_base_));
    std::copy_n(code_.begin() + (address - code_base_), count, out.begin());
    return count;
}

uint32_t BufferCodeMemory::allocate_executable(uint32_t size) {
    // Counts every attempt, failed ones included, so the numbering starts at 0 and the default of
    // -1 matches none.
    if (allocation_count_++ == fail_allocation_number) return 0;
    if (arena_used_ + size > arena_.size()) return 0;
    const uint32_t address = arena_base_ + arena_used_;
    // Keeps block starts 16 bytes apart: a size of 20 advances by 32. The block records the 20, so
    // writing into the padding is a bad write. Space is not reused after a free.
    arena_used_ += (size + 15) & ~15u;
    blocks_.push_back({address, size, true});
    return address;
}

void BufferCodeMemory::free_executable(uint32_t address) {
    for (Block& b : blocks_) {
        // Only the exact start of a live block matches, so a second free of the same address is
        // counted as bad.
        if (b.address == address && b.live) {
            b.live = false;
            return;
        }
    }
    ++bad_writes;  // freeing something never handed out
}

hook::LONG BufferCodeMemory::make_writable(uint32_t address, uint32_t size, uint32_t& saved) {
    if (address == refuse_writable_address) return hook::k_error_access_denied;
    if (!in_code(address, size) && !in_live_block(address, size)) {
        return hook::k_error_invalid_parameter;
    }
    saved = page_protection(address);
    set_protection(address, size, k_read_write_execute);
    return hook::k_no_error;
}

hook::LONG BufferCodeMemory::restore(uint32_t address, uint32_t size, uint32_t saved) {
    if (!in_code(address, size) && !in_live_block(address, size)) {
        return hook::k_error_invalid_parameter;
    }
    set_protection(address, size, saved);
    return hook::k_no_error;
}

void BufferCodeMemory::write(uint32_t address, std::span<const uint8_t> bytes) {
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (in_live_block(address, size)) {
        for (uint32_t i = 0; i < size; ++i) {
            if (page_protection(address + i) != k_read_write_execute) ++bad_writes;
        }
        std::copy(bytes.begin(), bytes.end(), arena_.begin() + (address - arena_base_));
        return;
    }
    if (!in_code(address, size)) {
        ++bad_writes;
        return;
    }
    if (before_code_write) before_code_write(address);
    if (!threads.empty() && !stopped_) ++writes_beside_running_threads;
    for (uint32_t i = 0; i < size; ++i) {
        if (page_protection(address + i) != k_read_write_execute) ++bad_writes;
        code_[address - code_base_ + i] = bytes[i];
    }
}

void BufferCodeMemory::write_atomic8(uint32_t address, std::span<const uint8_t, 8> bytes) {
    if (address % 8 != 0) ++bad_writes;
    atomic_writes.push_back(address);
    write(address, bytes);
}

hook::LONG BufferCodeMemory::suspend_other_threads() {
    if (stopped_) ++bad_writes;  // stopped twice without a resume
    if (refuse_suspend != hook::k_no_error) return refuse_suspend;
    stopped_ = true;
    return hook::k_no_error;
}

hook::LONG BufferCodeMemory::move_threads(uint32_t from, uint32_t to) {
    if (!stopped_) ++writes_beside_running_threads;
    if (refuse_move != hook::k_no_error) return refuse_move;
    std::replace(threads.begin(), threads.end(), from, to);
    return hook::k_no_error;
}

void BufferCodeMemory::resume_threads() { stopped_ = false; }

void BufferCodeMemory::flush(uint32_t address, uint32_t) { flushed.push_back(address); }

bool BufferCodeMemory::in_code(uint32_t address, uint32_t size) const {
    // The sums are 64-bit because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass as in
    // range.
    return address >= code_base_ && uint64_t{address} + size <= uint64_t{code_base_} + code_.size();
}

bool BufferCodeMemory::in_live_block(uint32_t address, uint32_t size) const {
    return std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& b) {
        return b.live && address >= b.address &&
               uint64_t{address} + size <= uint64_t{b.address} + b.size;
    });
}

void BufferCodeMemory::set_protection(uint32_t address, uint32_t size, uint32_t protection) {
    for (uint32_t page = address & ~(k_page_size - 1); page < address + size; page += k_page_size) {
        *protection_of(page < address ? address : page) = protection;
    }
}

}  // namespace hook_test

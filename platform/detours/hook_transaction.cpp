#include "platform/detours/hook_transaction.h"

#include <array>
#include <new>

#include "platform/detours/branch_scan.h"
#include "platform/detours/thread_id.h"
#include "platform/detours/trampoline.h"

namespace hook {
namespace {

// Converts a pointer to the 32-bit address space the hook layer works in.
bool to_address(const void* pointer, uint32_t& address) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
    if constexpr (sizeof(uintptr_t) > sizeof(uint32_t)) {
        if (value > UINT32_MAX) return false;
    }
    address = static_cast<uint32_t>(value);
    return true;
}

PVOID to_pointer(uint32_t address) { return reinterpret_cast<PVOID>(uintptr_t{address}); }

// The error code of each reason a target's code cannot be moved (see detours.h).
LONG refusal_code(TrampolineError error) {
    switch (error) {
    case TrampolineError::none: return k_no_error;
    case TrampolineError::unknown_instruction: return k_error_invalid_data;
    case TrampolineError::flow_ends_early: return k_error_invalid_block;
    case TrampolineError::branch_into_copied: return k_error_invalid_address;
    case TrampolineError::indirect_call: return k_error_not_supported;
    }
    return k_error_invalid_data;
}

}  // namespace

LONG prepare_hook(CodeMemory& memory, uint32_t target, uint32_t trampoline_address,
                  Trampoline& out) {
    std::array<uint8_t, k_prologue_window> bytes{};
    const size_t readable = memory.read(target, bytes);
    if (readable == 0) return k_error_invalid_parameter;
    const std::span<const uint8_t> code(bytes.data(), readable);
    if (const LONG error = refusal_code(build_trampoline(code, target, trampoline_address, out));
        error != k_no_error) {
        return error;
    }
    if (scan_flow(memory, target, out.copied_length) != ScanResult::clear) {
        out = Trampoline{};
        return k_error_invalid_address;
    }
    return k_no_error;
}

namespace {

bool ranges_overlap(uint32_t a, uint32_t a_size, uint32_t b, uint32_t b_size) {
    const uint64_t a_end = uint64_t{a} + a_size;
    const uint64_t b_end = uint64_t{b} + b_size;
    return a < b_end && b < a_end;
}

}  // namespace

LONG HookTransaction::set_memory(CodeMemory* memory) {
    uint32_t expected = k_no_owner;
    if (!owner_.compare_exchange_strong(expected, k_switching_memory, std::memory_order_acquire)) {
        return k_error_invalid_operation;
    }
    if (memory != memory_) pool_.forget();
    memory_ = memory;
    owner_.store(k_no_owner, std::memory_order_release);
    return k_no_error;
}

LONG HookTransaction::begin() {
    uint32_t expected = k_no_owner;
    if (!owner_.compare_exchange_strong(expected, current_thread_id(), std::memory_order_acquire)) {
        return k_error_invalid_operation;
    }
    if (memory_ == nullptr) {
        owner_.store(k_no_owner, std::memory_order_release);
        return k_error_not_supported;
    }
    pending_error_ = k_no_error;
    return k_no_error;
}

LONG HookTransaction::update_thread(HANDLE thread) {
    if (const LONG error = check_caller(); error != k_no_error) return error;
    if (thread == nullptr) return k_error_invalid_parameter;
    try {
        threads_.push_back(thread);
    } catch (const std::bad_alloc&) {
        return k_error_not_enough_memory;
    }
    return k_no_error;
}

LONG HookTransaction::attach(PVOID* pointer, PVOID detour) {
    if (const LONG error = check_caller(); error != k_no_error) return error;
    const LONG error = queue_attach(pointer, detour);
    if (error != k_no_error && pending_error_ == k_no_error) pending_error_ = error;
    return error;
}

LONG HookTransaction::commit() {
    if (const LONG error = check_caller(); error != k_no_error) return error;
    const LONG error = pending_error_ != k_no_error ? pending_error_ : apply_pending();
    close();
    return error;
}

LONG HookTransaction::abort() {
    if (const LONG error = check_caller(); error != k_no_error) return error;
    close();
    return k_no_error;
}

LONG HookTransaction::check_caller() const {
    if (owner_.load(std::memory_order_acquire) != current_thread_id()) {
        return k_error_invalid_operation;
    }
    return k_no_error;
}

LONG HookTransaction::queue_attach(PVOID* pointer, PVOID detour) {
    if (pointer == nullptr || *pointer == nullptr || detour == nullptr) {
        return k_error_invalid_parameter;
    }
    PendingAttach entry;
    entry.pointer = pointer;
    if (!to_address(*pointer, entry.target) || !to_address(detour, entry.detour)) {
        return k_error_invalid_parameter;
    }
    // Check the prologue now so the caller learns of it here; the address is rebuilt at commit.
    Trampoline probe;
    if (const LONG error = prepare_hook(*memory_, entry.target, 0, probe); error != k_no_error) {
        return error;
    }
    entry.copied_length = probe.copied_length;
    for (const PendingAttach& other : pending_) {
        // Two patches over the same bytes would each displace code the other rewrites.
        if (other.pointer == pointer ||
            ranges_overlap(other.target, other.copied_length, entry.target, entry.copied_length)) {
            return k_error_invalid_parameter;
        }
    }
    try {
        pending_.push_back(entry);
    } catch (const std::bad_alloc&) {
        return k_error_not_enough_memory;
    }
    return k_no_error;
}

namespace {

// Writes `code` into the trampoline slot at `address`, which is read-execute before and after.
LONG write_trampoline(CodeMemory& memory, uint32_t address, std::span<const uint8_t> code) {
    uint32_t saved = 0;
    const uint32_t size = static_cast<uint32_t>(code.size());
    if (const LONG error = memory.make_writable(address, size, saved); error != k_no_error) {
        return error;
    }
    memory.write(address, code);
    memory.restore(address, size, saved);
    memory.flush(address, size);
    return k_no_error;
}

// Writes the jmp at `target` and int3 over the rest of the `copied` bytes. When the jmp lies in
// one aligned 8-byte block it goes in with one store, so that even a thread that was not stopped
// (one started during the commit) sees the old entry or the new one whole.
void write_patch(CodeMemory& memory, uint32_t target, uint32_t copied, uint32_t detour) {
    const auto jmp = encode_jmp_rel32(target, detour);
    const uint32_t block = target & ~7u;
    std::array<uint8_t, 8> eight{};
    if (target - block <= 8 - k_patch_size && memory.read(block, eight) == eight.size()) {
        for (uint32_t b = 0; b < k_patch_size; ++b) eight[target - block + b] = jmp[b];
        memory.write_atomic8(block, eight);
    } else {
        memory.write(target, jmp);
    }
    std::array<uint8_t, k_prologue_window> fill{};
    fill.fill(0xCC);
    memory.write(target + k_patch_size,
                 std::span<const uint8_t>(fill.data(), copied - k_patch_size));
}

}  // namespace

LONG HookTransaction::apply_pending() {
    // Per attach: its trampoline, where it lives, the protection its target had and what its
    // pointer held.
    struct Applied {
        Trampoline code;
        uint32_t trampoline = 0;
        uint32_t saved_protection = 0;
        PVOID old_pointer = nullptr;
    };
    std::vector<Applied> applied;
    try {
        applied.resize(pending_.size());
    } catch (const std::bad_alloc&) {
        return k_error_not_enough_memory;
    }
    CodeMemory& memory = *memory_;
    const auto release_trampolines = [&] {
        for (const Applied& a : applied) {
            if (a.trampoline != 0) pool_.give_back(memory, a.trampoline);
        }
    };
    const auto restore_targets = [&](size_t count) {
        for (size_t j = count; j-- > 0;) {
            memory.restore(pending_[j].target, pending_[j].copied_length,
                           applied[j].saved_protection);
        }
    };
    const auto restore_pointers = [&] {
        for (size_t i = 0; i < pending_.size(); ++i) *pending_[i].pointer = applied[i].old_pointer;
    };

    // 1. Every trampoline is built and written before any target is touched.
    for (size_t i = 0; i < pending_.size(); ++i) {
        const uint32_t address = pool_.take(memory);
        if (address == 0) {
            release_trampolines();
            return k_error_not_enough_memory;
        }
        applied[i].trampoline = address;
        Trampoline& t = applied[i].code;
        LONG error = prepare_hook(memory, pending_[i].target, address, t);
        if (error == k_no_error && t.copied_length != pending_[i].copied_length) {
            error = k_error_invalid_data;  // the target's code changed since attach
        }
        if (error == k_no_error) {
            error = write_trampoline(memory, address, std::span(t.code.data(), t.size));
        }
        if (error != k_no_error) {
            release_trampolines();
            return error;
        }
    }

    // 2. Every target is made writable; one refusal puts the earlier ones back.
    for (size_t i = 0; i < pending_.size(); ++i) {
        const PendingAttach& p = pending_[i];
        const LONG error =
            memory.make_writable(p.target, p.copied_length, applied[i].saved_protection);
        if (error != k_no_error) {
            restore_targets(i);
            release_trampolines();
            return error;
        }
    }

    // 3. The pointers lead to the trampolines before any patch is live: a call that reaches a
    // detour at once already finds its way to the original code.
    for (size_t i = 0; i < pending_.size(); ++i) {
        applied[i].old_pointer = *pending_[i].pointer;
        *pending_[i].pointer = to_pointer(applied[i].trampoline);
    }

    // 4. With the other threads stopped, those stopped inside bytes about to be overwritten go
    // on at the same instruction in the trampoline, and the patches go in.
    LONG error = memory.suspend_other_threads();
    for (size_t i = 0; i < pending_.size() && error == k_no_error; ++i) {
        const Trampoline& t = applied[i].code;
        for (uint32_t k = 1; k < t.moved_count && error == k_no_error; ++k) {
            error = memory.move_threads(pending_[i].target + t.moved_from[k],
                                        applied[i].trampoline + t.moved_to[k]);
        }
    }
    if (error != k_no_error) {
        // Threads already moved run the same code from the trampoline: nothing to undo there.
        memory.resume_threads();
        restore_pointers();
        restore_targets(pending_.size());
        release_trampolines();
        return error;
    }
    for (const PendingAttach& p : pending_) {
        write_patch(memory, p.target, p.copied_length, p.detour);
        memory.flush(p.target, p.copied_length);
    }
    memory.resume_threads();

    // Reverse order, so targets sharing a page end with the protection the first one saw.
    // A failed restore leaves a page writable but the hook in place, so it is not reported.
    restore_targets(pending_.size());
    return k_no_error;
}

void HookTransaction::close() {
    pending_error_ = k_no_error;
    pending_.clear();
    threads_.clear();
    owner_.store(k_no_owner, std::memory_order_release);
}

}  // namespace hook

#include <algorithm>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/detours/detours.h"
#include "platform/detours/hook_transaction.h"
#include "tests/detours/buffer_code_memory.h"

namespace {

using hook::HookTransaction;
using hook::LONG;
using hook::PVOID;
using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;
using hook_test::BufferCodeMemory;

// The region is 0x2000 bytes long and ends at 0x00403000, so it holds two pages of 0x1000 bytes.
constexpr uint32_t k_code_base = 0x00401000;
constexpr uint32_t k_arena_base = 0x10000000;

// Functions laid out in the simulated code region: A and B share a page, C is on the next one.
constexpr uint32_t k_a = 0x00401000;
// Lies 0x100 bytes past A, clear of A's displaced bytes but on the same page, so a protection
// check at k_a covers B too.
constexpr uint32_t k_b = 0x00401100;
constexpr uint32_t k_c = 0x00402000;
constexpr uint32_t k_returns_at_once = 0x00402100;
// Targets the hook layer must refuse, each with a code of its own.
constexpr uint32_t k_unknown_opcode = 0x00402200;
constexpr uint32_t k_indirect_call = 0x00402300;
constexpr uint32_t k_loop_into_patch = 0x00402400;
// A loop whose back edge stays behind the patched bytes: hooked.
constexpr uint32_t k_loop_after_patch = 0x00402500;
// push ebp; mov ebp, esp; xor eax, eax | loop: inc eax; cmp eax, 10; jl <offset>; pop ebp; ret
Bytes counting_loop(uint8_t back_edge) {
    // The first three instructions fill offsets 0 to 4, exactly the length of a jump, and the loop
    // body starts at 5. The back edge occupies offsets 11 and 12, so its displacement counts from
    // 13.
    return {0x55, 0x8B, 0xEC, 0x31, 0xC0,      0x40, 0x3D, 0x0A,
            0x00, 0x00, 0x00, 0x7C, back_edge, 0x5D, 0xC3};
}
// The instructions take 1, 2 and 3 bytes. A five-byte jump would end inside the last one, so six
// bytes are displaced and one filler byte follows the jump.
const Bytes k_a_prologue = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10};
// Instructions of 2, 1 and 2 bytes end exactly at five, so this patch needs no filler.
const Bytes k_b_prologue = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
// Instruction ends fall at 1, 2, 3 and 7, so seven bytes are displaced and two filler bytes follow
// the jump.
const Bytes k_c_prologue = {0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x10};
constexpr uint32_t k_detour_a = 0x00600000;
constexpr uint32_t k_detour_b = 0x00600100;
// Counted from the jump's end at 0x00402005, the distance is -0x82005, which is stored as
// 0xFFF7DFFB.
constexpr uint32_t k_detour_c = 0x00380000;  // below its target: a backward jump

// Widening to uintptr_t first gives a 64-bit build a zero upper half. The result stands for a
// simulated address and must not be dereferenced.
PVOID as_pointer(uint32_t address) { return reinterpret_cast<PVOID>(uintptr_t{address}); }

// Keeps the low 32 bits, which loses nothing for a simulated address but would cut a real 64-bit
// pointer.
uint32_t as_address(PVOID pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// A simulated process with three hookable functions, their hook pointers and a transaction.
struct SimulatedProcess {
    // Declared before the transaction that points to it, so it is constructed first and destroyed
    // last.
    BufferCodeMemory memory{k_code_base, 0x2000, k_arena_base, 0x1000};
    HookTransaction transaction{&memory};
    PVOID real_a = as_pointer(k_a);
    PVOID real_b = as_pointer(k_b);
    PVOID real_c = as_pointer(k_c);
    PVOID other = nullptr;  // hook pointer for targets a test makes up
    // Baseline for expect_untouched. A test that changes code on purpose must take it again, or
    // its own change counts as damage.
    Bytes initial_code;

    SimulatedProcess() {
        // Code goes on after A's prologue, so that an attach inside it gets as far as the check
        // for overlapping patches.
        memory.place(k_a, k_a_prologue + Bytes{0x90, 0x90, 0xC3});
        memory.place(k_b, k_b_prologue);
        memory.place(k_c, k_c_prologue);
        memory.place(k_returns_at_once, {0xC3});
        memory.place(k_unknown_opcode, {0x55, 0xD6, 0x90, 0x90, 0x90, 0x90});
        memory.place(k_indirect_call, {0xFF, 0x15, 0x00, 0x10, 0x40, 0x00});
        memory.place(k_loop_into_patch, counting_loop(0xF6));   // to offset 3
        memory.place(k_loop_after_patch, counting_loop(0xF8));  // to offset 5
        initial_code = memory.code_snapshot();
    }

    // Attaches the made-up target at `address` through `other`.
    LONG attach_other(uint32_t address) {
        // The hook pointer is a member because it must outlive this call: after commit the tests
        // read the trampoline address from it.
        other = as_pointer(address);
        return transaction.attach(&other, as_pointer(k_detour_b));
    }

    // A failed ASSERT returns from this helper alone; the calling test goes on.
    void attach_all() {
        ASSERT_EQ(transaction.attach(&real_a, as_pointer(k_detour_a)), hook::k_no_error);
        ASSERT_EQ(transaction.attach(&real_b, as_pointer(k_detour_b)), hook::k_no_error);
        ASSERT_EQ(transaction.attach(&real_c, as_pointer(k_detour_c)), hook::k_no_error);
    }

    // Asserts that nothing observable changed: code, protections, hook pointers, allocations.
    void expect_untouched() {
        EXPECT_EQ(memory.code_snapshot(), initial_code);
        EXPECT_EQ(memory.page_protection(k_a), BufferCodeMemory::k_read_execute);
        EXPECT_EQ(memory.page_protection(k_c), BufferCodeMemory::k_read_execute);
        EXPECT_EQ(real_a, as_pointer(k_a));
        EXPECT_EQ(real_b, as_pointer(k_b));
        EXPECT_EQ(real_c, as_pointer(k_c));
        // A successful commit keeps its trampoline page allocated, so this check suits
        // transactions that hooked nothing.
        EXPECT_EQ(memory.live_allocations(), 0);
        EXPECT_EQ(memory.bad_writes, 0);
    }

    // Asserts the entry of `target` jumps to `detour` and `real` runs the displaced prologue.
    void expect_hooked(uint32_t target, const Bytes& prologue, uint32_t detour, PVOID real) {
        // The prologue must be at least five bytes long, as size - 5 is unsigned and would wrap to
        // a huge filler count.
        const auto size = static_cast<uint32_t>(prologue.size());
        // The displacement counts from the end of the five-byte jump. For A it is 0x00600000 -
        // 0x00401005 = 0x001FEFFB; unsigned wraparound gives the right bits for a backward jump as
        // well.
        const Bytes patch = Bytes{0xE9} + le32(detour - (target + 5)) + Bytes(size - 5, 0xCC);
        EXPECT_EQ(memory.bytes_at(target, size), patch);
        const uint32_t tramp = as_address(real);
        // The trampoline repeats the displaced bytes, then jumps to the first byte behind them.
        // With A's trampoline at 0x10000000, that is 0x00401006 - 0x1000000B, which wraps to
        // 0xF0400FFB.
        const Bytes expected = prologue + Bytes{0xE9} + le32(target + size - (tramp + size + 5));
        EXPECT_EQ(memory.bytes_at(tramp, size + 5), expected);
    }
};

TEST(detours_transaction, commit_patches_targets_and_hands_back_trampolines) {
    SimulatedProcess p;
    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    p.attach_all();
    ASSERT_EQ(p.transaction.commit(), hook::k_no_error);

    p.expect_hooked(k_a, k_a_prologue, k_detour_a, p.real_a);
    p.expect_hooked(k_b, k_b_prologue, k_detour_b, p.real_b);
    p.expect_hooked(k_c, k_c_prologue, k_detour_c, p.real_c);
    // A and B share a page: it must end read-execute again, not left writable.
    EXPECT_EQ(p.memory.page_protection(k_a), BufferCodeMemory::k_read_execute);
    EXPECT_EQ(p.memory.page_protection(k_c), BufferCodeMemory::k_read_execute);
    EXPECT_EQ(p.memory.bad_writes, 0);
    for (uint32_t flushed : {k_a, k_b, k_c, as_address(p.real_a), as_address(p.real_c)}) {
        EXPECT_NE(std::find(p.memory.flushed.begin(), p.memory.flushed.end(), flushed),
                  p.memory.flushed.end());
    }
    // The three trampolines share one page, read-execute like the code.
    EXPECT_EQ(p.memory.live_allocations(), 1);
    EXPECT_EQ(p.memory.page_protection(as_address(p.real_a)), BufferCodeMemory::k_read_execute);
    // The transaction is closed: a new one can start.
    EXPECT_EQ(p.transaction.begin(), hook::k_no_error);
}

// The loop keeps running in the original code from offset 5, where the trampoline's closing jump
// lands, so none of its branches needs changing.
TEST(detours_transaction, hooks_a_loop_whose_back_edge_stays_behind_the_patch) {
    SimulatedProcess p;
    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    ASSERT_EQ(p.attach_other(k_loop_after_patch), hook::k_no_error);
    ASSERT_EQ(p.transaction.commit(), hook::k_no_error);
    p.expect_hooked(k_loop_after_patch, {0x55, 0x8B, 0xEC, 0x31, 0xC0}, k_detour_b, p.other);
}

TEST(detours_transaction, abort_drops_pending_attaches) {
    SimulatedProcess p;
    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    p.attach_all();
    ASSERT_EQ(p.transaction.abort(), hook::k_no_error);
    p.expect_untouched();
    // Nothing is left queued for the next transaction either.
    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    // Committing an empty transaction succeeds. If the abort had left attaches behind, this commit
    // would patch them and the next check would fail.
    ASSERT_EQ(p.transaction.commit(), hook::k_no_error);
    p.expect_untouched();
}

TEST(detours_transaction, refuses_calls_without_an_owned_open_transaction) {
    SimulatedProcess p;
    PVOID pointer = as_pointer(k_a);
    // The lambdas capture by reference, so the same list runs before begin and again on the other
    // thread.
    const std::function<LONG()> calls[] = {
        [&] { return p.transaction.update_thread(as_pointer(1)); },
        [&] { return p.transaction.attach(&pointer, as_pointer(k_detour_a)); },
        [&] { return p.transaction.commit(); },
        [&] { return p.transaction.abort(); },
    };
    for (const auto& call : calls) EXPECT_EQ(call(), hook::k_error_invalid_operation);

    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    EXPECT_EQ(p.transaction.begin(), hook::k_error_invalid_operation);
    // Only the thread that began the transaction may use it.
    std::thread other([&] {
        for (const auto& call : calls) EXPECT_EQ(call(), hook::k_error_invalid_operation);
    });
    // Joining before the commit keeps the two threads from using the transaction at the same time.
    other.join();
    // The owner's commit still succeeds, so the refused abort and commit did not close the
    // transaction, and the refused attach queued nothing.
    EXPECT_EQ(p.transaction.commit(), hook::k_no_error);
    p.expect_untouched();
}

// An attach that must fail, with the code both it and the later commit return.
struct BadAttach {
    const char* name;
    std::function<LONG(SimulatedProcess&)> attach;
    LONG error;
};

// The bad attach sits between two good ones. The first error has to stick: B's success must not
// clear it, and A, though valid, must not be patched.
TEST(detours_transaction, failed_attach_fails_the_commit_and_touches_nothing) {
    const BadAttach cases[] = {
        {"null_pointer",
         [](SimulatedProcess& p) { return p.transaction.attach(nullptr, as_pointer(k_detour_a)); },
         hook::k_error_invalid_parameter},
        {"null_target",
         [](SimulatedProcess& p) {
             p.other = nullptr;
             return p.transaction.attach(&p.other, as_pointer(k_detour_a));
         },
         hook::k_error_invalid_parameter},
        {"null_detour",
         [](SimulatedProcess& p) { return p.transaction.attach(&p.real_c, nullptr); },
         hook::k_error_invalid_parameter},
        {"unreadable_target",
         [](SimulatedProcess& p) {
             // This address lies below the code region, which starts at 0x00401000.
             p.other = as_pointer(0x00100000);
             return p.transaction.attach(&p.other, as_pointer(k_detour_a));
         },
         hook::k_error_invalid_parameter},
        {"same_pointer_twice",
         [](SimulatedProcess& p) {
             // real_a is already queued by the loop below, so this is its second attach in the
             // same transaction.
             return p.transaction.attach(&p.real_a, as_pointer(k_detour_b));
         },
         hook::k_error_invalid_parameter},
        {"overlaps_pending_target",
         [](SimulatedProcess& p) {
             // A displaces 0x00401000 to 0x00401005, and this target starts at 0x00401003.
             p.other = as_pointer(k_a + 3);  // "83 EC 10" inside A's displaced bytes
             return p.transaction.attach(&p.other, as_pointer(k_detour_b));
         },
         hook::k_error_invalid_parameter},
        {"prologue_returns_at_once",
         [](SimulatedProcess& p) { return p.attach_other(k_returns_at_once); },
         hook::k_error_invalid_block},
        {"unknown_opcode", [](SimulatedProcess& p) { return p.attach_other(k_unknown_opcode); },
         hook::k_error_invalid_data},
        {"indirect_call_moved", [](SimulatedProcess& p) { return p.attach_other(k_indirect_call); },
         hook::k_error_not_supported},
        {"loop_back_into_patch",
         [](SimulatedProcess& p) { return p.attach_other(k_loop_into_patch); },
         hook::k_error_invalid_address},
    };
    for (const BadAttach& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedProcess p;
        ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
        ASSERT_EQ(p.transaction.attach(&p.real_a, as_pointer(k_detour_a)), hook::k_no_error);
        EXPECT_EQ(c.attach(p), c.error);
        ASSERT_EQ(p.transaction.attach(&p.real_b, as_pointer(k_detour_b)), hook::k_no_error);
        EXPECT_EQ(p.transaction.commit(), c.error);
        p.expect_untouched();
        // Even a failed commit closes the transaction, so begin works again.
        EXPECT_EQ(p.transaction.begin(), hook::k_no_error);
    }
}

TEST(detours_transaction, rejects_pointers_beyond_32_bits) {
    if constexpr (sizeof(void*) > 4) {
        SimulatedProcess p;
        int local = 0;
        PVOID high = &local;
        // The address of a local is expected to lie above 4 GiB in a 64-bit process; this asserts
        // it, because the two refusals below would prove nothing otherwise.
        ASSERT_GT(reinterpret_cast<uintptr_t>(high), uintptr_t{UINT32_MAX});
        ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
        EXPECT_EQ(p.transaction.attach(&high, as_pointer(k_detour_a)),
                  hook::k_error_invalid_parameter);
        // The first call passed the high address as the target, this one passes it as the detour.
        EXPECT_EQ(p.transaction.attach(&p.real_a, high), hook::k_error_invalid_parameter);
    } else {
        GTEST_SKIP() << "pointers are 32-bit here";
    }
}

// A fault that strikes after every attach succeeded, and the code commit must return.
struct CommitFault {
    const char* name;
    std::function<void(SimulatedProcess&)> inject;
    LONG error;
};

TEST(detours_transaction, commit_failure_writes_nothing) {
    const CommitFault cases[] = {
        {"trampoline_page_allocation_fails",
         [](SimulatedProcess& p) { p.memory.fail_allocation_number = 0; },
         hook::k_error_not_enough_memory},
        {"last_target_stays_read_only",
         [](SimulatedProcess& p) { p.memory.refuse_writable_address = k_c; },
         hook::k_error_access_denied},
        {"threads_cannot_be_stopped",
         [](SimulatedProcess& p) {
             p.memory.threads = {k_a + 1};
             p.memory.refuse_suspend = hook::k_error_access_denied;
         },
         hook::k_error_access_denied},
        {"a_thread_cannot_be_moved",
         [](SimulatedProcess& p) {
             p.memory.threads = {k_c + 2};
             p.memory.refuse_move = hook::k_error_access_denied;
         },
         hook::k_error_access_denied},
        {"target_rewritten_since_attach",
         [](SimulatedProcess& p) {
             p.memory.place(k_b, {0x33, 0xC0, 0xC3});
             p.initial_code = p.memory.code_snapshot();
         },
         hook::k_error_invalid_block},
    };
    for (const CommitFault& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedProcess p;
        ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
        p.attach_all();
        c.inject(p);
        EXPECT_EQ(p.transaction.commit(), c.error);
        p.expect_untouched();
        EXPECT_FALSE(p.memory.threads_stopped());
        EXPECT_EQ(p.transaction.begin(), hook::k_no_error);
    }
}

TEST(detours_transaction, pointers_lead_to_the_trampolines_before_any_patch_is_live) {
    SimulatedProcess p;
    std::vector<uint32_t> pointers_at_first_write;
    p.memory.before_code_write = [&](uint32_t) {
        if (!pointers_at_first_write.empty()) return;
        for (PVOID real : {p.real_a, p.real_b, p.real_c}) {
            pointers_at_first_write.push_back(as_address(real));
        }
    };
    ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
    p.attach_all();
    ASSERT_EQ(p.transaction.commit(), hook::k_no_error);
    EXPECT_EQ(
        pointers_at_first_write,
        (std::vector<uint32_t>{as_address(p.real_a), as_address(p.real_b), as_address(p.real_c)}));
    for (uint32_t target : {k_a, k_b, k_c}) {
        EXPECT_EQ(
            std::count(pointers_at_first_write.begin(), pointers_at_first_write.end(), target), 0);
    }
}

// Threads of the process where the patch goes in, and where each must go on afterwards.
struct ThreadCase {
    const char* name;
    Bytes code;             // the target's code, at k_code_base + 0x1800
    uint32_t thread;        // offset of a thread's next instruction from the target
    int32_t in_trampoline;  // where it must go on in the trampoline; -1: where it was
};

TEST(detours_transaction, threads_inside_the_patched_bytes_go_on_in_the_trampoline) {
    // push ebp | mov ebp, esp | pop ebp | jmp: the entry of a function that only forwards.
    const Bytes forwarder = Bytes{0x55, 0x8B, 0xEC, 0x5D, 0xE9} + le32(0x100) + Bytes{0xCC};
    // je +16 (widened to 6 bytes in the trampoline) | push ebp | mov ebp, esp | ret
    const Bytes widened = Bytes{0x74, 0x10, 0x55, 0x8B, 0xEC, 0xC3};
    const ThreadCase cases[] = {
        {"at_the_entry_takes_the_hook", forwarder, 0, -1},
        {"after_push_ebp", forwarder, 1, 1},
        {"at_pop_ebp", forwarder, 3, 3},
        // The moved jmp is the last instruction: a thread there goes to its rel32 copy.
        {"at_the_moved_jmp", forwarder, 4, 4},
        {"past_the_patched_bytes", forwarder, 9, -1},
        {"after_a_widened_jcc", widened, 2, 6},
        {"at_mov_after_a_widened_jcc", widened, 3, 7},
    };
    constexpr uint32_t target = k_code_base + 0x1800;
    for (const ThreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedProcess p;
        p.memory.place(target, c.code);
        p.memory.threads = {target + c.thread, k_c + 3};
        ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
        ASSERT_EQ(p.attach_other(target), hook::k_no_error);
        ASSERT_EQ(p.transaction.commit(), hook::k_no_error);
        const uint32_t expected =
            c.in_trampoline < 0 ? target + c.thread : as_address(p.other) + c.in_trampoline;
        EXPECT_EQ(p.memory.threads, (std::vector<uint32_t>{expected, k_c + 3}));
        EXPECT_EQ(p.memory.writes_beside_running_threads, 0);
        EXPECT_FALSE(p.memory.threads_stopped());
    }
}

TEST(detours_transaction, an_entry_in_one_aligned_block_is_patched_with_one_store) {
    // At 8n+3 the jmp fits one 8-byte block; at 8n+4 it does not and goes in while the other
    // threads are stopped.
    for (const uint32_t target : {k_code_base + 0x1803, k_code_base + 0x1904}) {
        SCOPED_TRACE(target);
        SimulatedProcess p;
        p.memory.place(target, k_b_prologue + Bytes{0xC3});
        ASSERT_EQ(p.transaction.begin(), hook::k_no_error);
        ASSERT_EQ(p.attach_other(target), hook::k_no_error);
        ASSERT_EQ(p.transaction.commit(), hook::k_no_error);
        const bool one_block = target % 8 <= 3;
        EXPECT_EQ(p.memory.atomic_writes,
                  one_block ? std::vector<uint32_t>{target & ~7u} : std::vector<uint32_t>{});
        p.expect_hooked(target, k_b_prologue, k_detour_b, p.other);
        // The bytes beside the jmp in its block are the ones that were there.
        EXPECT_EQ(p.memory.bytes_at(target - target % 8, target % 8), Bytes(target % 8, 0xCC));
        EXPECT_EQ(p.memory.bad_writes, 0);
    }
}

TEST(detours_transaction, detour_functions_drive_the_process_transaction) {
    SimulatedProcess p;
    // The process-wide functions now work on p.memory, so it must be detached before p goes out of
    // scope.
    ASSERT_EQ(hook::use_code_memory(&p.memory), hook::k_no_error);
    ASSERT_EQ(hook::DetourTransactionBegin(), hook::k_no_error);
    // Swapping the memory is refused while a transaction is open.
    EXPECT_EQ(hook::use_code_memory(nullptr), hook::k_error_invalid_operation);
    EXPECT_EQ(hook::DetourUpdateThread(as_pointer(0xFFFFFFFE)), hook::k_no_error);
    EXPECT_EQ(hook::DetourAttach(&p.real_a, as_pointer(k_detour_a)), hook::k_no_error);
    EXPECT_EQ(hook::DetourTransactionCommit(), hook::k_no_error);
    p.expect_hooked(k_a, k_a_prologue, k_detour_a, p.real_a);

    ASSERT_EQ(hook::DetourTransactionBegin(), hook::k_no_error);
    EXPECT_EQ(hook::DetourAttach(&p.real_c, as_pointer(k_detour_c)), hook::k_no_error);
    EXPECT_EQ(hook::DetourTransactionAbort(), hook::k_no_error);
    // The abort drops this attach, so the hook pointer still names the original function.
    EXPECT_EQ(p.real_c, as_pointer(k_c));

    ASSERT_EQ(hook::use_code_memory(nullptr), hook::k_no_error);
#ifndef _WIN32
    // Without Windows there is no live process memory to patch.
    EXPECT_EQ(hook::DetourTransactionBegin(), hook::k_error_not_supported);
#endif
}

}  // namespace

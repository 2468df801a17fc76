#include "platform/detours/branch_scan.h"

#include <gtest/gtest.h>

#include "tests/detours/buffer_code_memory.h"

namespace {

using hook::ScanResult;
using hook_test::BufferCodeMemory;
using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;

constexpr uint32_t k_base = 0x00401000;
constexpr uint32_t k_region = 0x3000;
constexpr uint32_t k_entry = k_base + 0x100;
constexpr uint32_t k_table = k_base + 0x2800;  // where a case's jump table goes
constexpr uint32_t k_patched = 5;

// push ebp; mov ebp, esp; xor eax, eax: a 5-byte prologue that the patch overwrites whole.
const Bytes k_prologue = {0x55, 0x8B, 0xEC, 0x31, 0xC0};

// rel32 of a 5-byte jmp or call at entry + `at` that lands on entry + `to`.
Bytes rel32(uint32_t at, uint32_t to) { return le32(to - (at + 5)); }

// jmp [reg*4 + k_table] for reg 0 (eax) .. 7.
Bytes table_jump(uint8_t reg) {
    return Bytes{0xFF, 0x24, static_cast<uint8_t>(0x85 | reg << 3)} + le32(k_table);
}

// Table entries pointing at entry + each offset.
Bytes table_of(std::initializer_list<uint32_t> offsets) {
    Bytes table;
    for (uint32_t o : offsets) table = table + le32(k_entry + o);
    return table;
}

// A function's code from its entry (the rest of the region is int3), a jump table if it has one,
// and what following its flow must find.
struct ScanCase {
    const char* name;
    Bytes code;
    Bytes table;
    ScanResult result;
    uint32_t entry = k_entry;
};

// cmp eax, 2; ja +6 (over the jump); jmp [eax*4+table]: the bound check of a 3-entry switch.
const Bytes k_switch_head = k_prologue + Bytes{0x83, 0xF8, 0x02, 0x77, 0x07} + table_jump(0);
constexpr uint32_t k_switch_default = 5 + 5 + 7;  // where ja lands: right after the jump
constexpr uint32_t k_cases_at = k_switch_default + 1;

TEST(detours_branch_scan, follows_the_whole_flow_and_finds_branches_into_the_patch) {
    const ScanCase cases[] = {
        // inc eax; cmp eax, 10; jl to offset 3 (the xor): a loop whose head the patch overwrites.
        {"short_back_edge_to_offset_3",
         k_prologue + Bytes{0x40, 0x3D, 0x0A, 0x00, 0x00, 0x00, 0x7C, 0xF6, 0x5D, 0xC3},
         {},
         ScanResult::branch_into_patch},
        {"near_back_edge_to_offset_1",
         k_prologue + Bytes{0x40, 0x0F, 0x8C} + le32(static_cast<uint32_t>(1 - 12)) +
             Bytes{0x5D, 0xC3},
         {},
         ScanResult::branch_into_patch},
        {"jmp_to_the_entry",
         k_prologue + Bytes{0x40, 0xEB, 0xF8},
         {},
         ScanResult::branch_into_patch},
        {"call_into_the_patch",
         k_prologue + Bytes{0xE8} + rel32(5, 2) + Bytes{0x5D, 0xC3},
         {},
         ScanResult::branch_into_patch},
        // Past a ret that a jcc jumps over, the code goes on and is followed.
        {"back_edge_past_a_jumped_ret",
         k_prologue + Bytes{0x85, 0xC0, 0x74, 0x02, 0x5D, 0xC3, 0x40, 0xEB, 0xF3},
         {},
         ScanResult::branch_into_patch},
        // mov ecx, 3 | loop to offset 2: a counted loop whose head the patch overwrites.
        {"loop_back_to_offset_2",
         Bytes{0xB9, 0x03, 0x00, 0x00, 0x00, 0x40, 0xE2, 0xFA, 0xC3},
         {},
         ScanResult::branch_into_patch},
        {"jecxz_back", k_prologue + Bytes{0xE3, 0xFB, 0xC3}, {}, ScanResult::branch_into_patch},
        {"jcxz_back",
         k_prologue + Bytes{0x67, 0xE3, 0xFA, 0xC3},
         {},
         ScanResult::branch_into_patch},
        // fwait is an instruction like any other: the jne after it is seen.
        {"fwait_then_jne_back",
         k_prologue + Bytes{0x9B, 0x75, 0xFA, 0xC3},
         {},
         ScanResult::branch_into_patch},
        {"jl_near_at_offset_77",
         k_prologue + Bytes(72, 0x90) + Bytes{0x0F, 0x8C} + rel32(78, 1) + Bytes{0xC3},
         {},
         ScanResult::branch_into_patch},
        // jmp test | body: inc eax | test: cmp eax, 10; jl body: the loop at offset 2 is reached
        // only from the back edge after the forward jump.
        {"rotated_loop_reached_backwards",
         Bytes{0xEB, 0x01, 0x40, 0x83, 0xF8, 0x0A, 0x7C, 0xFA, 0xC3},
         {},
         ScanResult::branch_into_patch},
        // A jump over a stretch that only a later back edge reaches, and that stretch jumps in.
        {"skipped_stretch_reached_later",
         k_prologue + Bytes{0xEB, 0x03, 0x40, 0xEB, 0xF7, 0x74, 0xFB, 0xC3},
         {},
         ScanResult::branch_into_patch},
        // 300 bytes on, past one read of the code: still followed.
        {"back_edge_after_300_bytes",
         k_prologue + Bytes(300, 0x90) + Bytes{0xE9} + rel32(305, 3),
         {},
         ScanResult::branch_into_patch},

        // Branches that leave the patched bytes alone.
        {"back_edge_after_the_patch",
         k_prologue + Bytes{0x40, 0x3D, 0x0A, 0x00, 0x00, 0x00, 0x7C, 0xF8, 0x5D, 0xC3},
         {},
         ScanResult::clear},
        {"recursive_call_of_the_entry",
         k_prologue + Bytes{0xE8} + rel32(5, 0) + Bytes{0x5D, 0xC3},
         {},
         ScanResult::clear},
        {"call_elsewhere_is_not_followed",
         k_prologue + Bytes{0xE8} + rel32(5, 0x400) + Bytes{0x5D, 0xC3},
         {},
         ScanResult::clear},
        {"forward_jcc_and_jmp_to_a_tail",
         k_prologue + Bytes{0x74, 0x01, 0x40, 0xE9} + rel32(8, 0x200) + Bytes{0xCC},
         {},
         ScanResult::clear},
        {"loop_after_the_patch", k_prologue + Bytes{0x40, 0xE2, 0xFD, 0xC3}, {}, ScanResult::clear},
        {"jmp_out_of_the_window_is_a_tail_call",
         k_prologue + Bytes{0xE9} + rel32(5, hook::k_scan_limit + 0x100),
         {},
         ScanResult::clear},
        {"jmp_back_before_the_entry_is_a_tail_call",
         k_prologue + Bytes{0xE9} + rel32(5, -0x80),
         {},
         ScanResult::clear},
        // A jcc out of the window: the code there may come back, and it is not followed.
        {"jcc_out_of_the_window",
         k_prologue + Bytes{0x0F, 0x84} + rel32(6, hook::k_scan_limit + 0x100) + Bytes{0xC3},
         {},
         ScanResult::too_long},
        // After a call of a function that never returns (here: jmp $), the bytes are not code of
        // this flow; after a call of one that returns, they are.
        {"after_a_call_that_never_returns",
         k_prologue + Bytes{0xE8} + rel32(5, 0x400) + Bytes{0xEB, 0xF4} + Bytes(0x400 - 12, 0xCC) +
             Bytes{0xEB, 0xFE},
         {},
         ScanResult::clear},
        {"after_a_call_that_returns",
         k_prologue + Bytes{0xE8} + rel32(5, 0x400) + Bytes{0xEB, 0xF4} + Bytes(0x400 - 12, 0xCC) +
             Bytes{0x74, 0x01, 0xC3, 0xEB, 0xFB},
         {},
         ScanResult::branch_into_patch},
        // Jumps through a register right after the frame is given back: tail calls.
        {"jump_through_a_register_after_leave",
         k_prologue + Bytes{0xC9, 0xFF, 0xE0},
         {},
         ScanResult::clear},
        {"jump_through_a_vtable_after_pop_ebp",
         k_prologue + Bytes{0x5D, 0xFF, 0x60, 0x08},
         {},
         ScanResult::clear},
        {"tail_jump_through_a_pointer_cell",
         k_prologue + Bytes{0xFF, 0x25} + le32(k_table),
         {},
         ScanResult::clear},
        {"next_function_not_scanned",
         k_prologue + Bytes{0x5D, 0xC3, 0x40, 0xEB, 0xF8},
         {},
         ScanResult::clear},
        {"sse_and_x87_are_known",
         k_prologue + Bytes{0xF3, 0x0F, 0x10, 0x45, 0x08, 0xD9, 0x45, 0x08, 0x0F, 0xA2, 0x66, 0x0F,
                            0x3A, 0x0F, 0xC1, 0x04, 0xC3},
         {},
         ScanResult::clear},

        // Jump tables: followed when a bound check fixes their size.
        {"switch_cases_stay_out",
         k_switch_head + Bytes{0xC3, 0x40, 0xC3, 0x48, 0xC3, 0x31, 0xC0, 0xC3},
         table_of({k_cases_at, k_cases_at + 2, k_cases_at + 4}), ScanResult::clear},
        {"switch_case_jumps_back",
         k_switch_head + Bytes{0xC3, 0x40, 0xC3, 0x48, 0xC3, 0x31, 0xC0, 0xEB, 0xE8},
         table_of({k_cases_at, k_cases_at + 2, k_cases_at + 4}), ScanResult::branch_into_patch},
        {"table_entry_into_the_patch", k_switch_head + Bytes{0xC3, 0x40, 0xC3},
         table_of({k_cases_at, 3, k_cases_at + 1}), ScanResult::branch_into_patch},
        {"switch_bound_by_jae",
         k_prologue + Bytes{0x83, 0xF9, 0x02, 0x73, 0x07} + table_jump(1) + Bytes{0xC3, 0x40, 0xC3},
         table_of({k_cases_at, k_cases_at + 1}), ScanResult::clear},
        // The bound check of another register, or none: the table's size is not known.
        {"bound_of_another_register",
         k_prologue + Bytes{0x83, 0xF9, 0x02, 0x77, 0x07} + table_jump(0) + Bytes{0xC3},
         table_of({k_cases_at, k_cases_at, k_cases_at}), ScanResult::unfollowed_jump},
        {"table_without_a_bound", k_prologue + table_jump(0) + Bytes{0xC3}, table_of({k_cases_at}),
         ScanResult::unfollowed_jump},
        // jmp to the table jump itself from elsewhere, past the check.
        {"jump_past_the_bound_check",
         k_prologue + Bytes{0x74, 0x05, 0x83, 0xF8, 0x02, 0x77, 0x07} + table_jump(0) + Bytes{0xC3},
         table_of({19, 19, 19}), ScanResult::unfollowed_jump},
        {"jump_through_a_register",
         k_prologue + Bytes{0xFF, 0xE0},
         {},
         ScanResult::unfollowed_jump},
        {"jump_through_a_register_and_offset",
         k_prologue + Bytes{0xFF, 0x60, 0x08},
         {},
         ScanResult::unfollowed_jump},

        // Where the scan cannot see the whole flow, it says so.
        {"undefined_opcode", k_prologue + Bytes{0xD6, 0xC3}, {}, ScanResult::unknown_instruction},
        {"vex_encoding",
         k_prologue + Bytes{0xC5, 0xF8, 0x77, 0xC3},
         {},
         ScanResult::unknown_instruction},
        {"beyond_the_bound",
         k_prologue + Bytes(hook::k_scan_limit, 0x90) + Bytes{0xC3},
         {},
         ScanResult::too_long},
        {"last_within_the_bound",
         k_prologue + Bytes(hook::k_scan_limit - 6, 0x90) + Bytes{0xC3},
         {},
         ScanResult::clear},
        // jmp to the last three bytes of the region, 90 90 0F: the next instruction is cut off.
        {"code_runs_out_of_readable_memory",
         k_prologue + Bytes{0xEB, 0x0A},
         {},
         ScanResult::unknown_instruction,
         k_base + k_region - 0x14},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        BufferCodeMemory memory(k_base, k_region, 0x10000000, 0x1000);
        memory.place(c.entry, c.code);
        memory.place(k_table, c.table);
        memory.place(k_base + k_region - 3, {0x90, 0x90, 0x0F});
        EXPECT_EQ(hook::scan_flow(memory, c.entry, k_patched), c.result);
    }
}

}  // namespace

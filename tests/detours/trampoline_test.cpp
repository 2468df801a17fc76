#include "platform/detours/trampoline.h"

#include <vector>

#include <gtest/gtest.h>

#include "tests/detours/byte_text.h"

namespace {

using hook::TrampolineError;
using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;

constexpr uint32_t k_target = 0x00401000;
constexpr uint32_t k_tramp = 0x10000000;

// A prologue, where it and its trampoline live, and the trampoline that must come out.
struct PrologueCase {
    const char* name;
    Bytes prologue;
    uint32_t copied_length;
    Bytes trampoline;
    uint32_t target = k_target;
    uint32_t tramp = k_tramp;
};

// Padding after each prologue so the decoder never runs out of bytes by accident.
const Bytes k_tail = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};

TEST(detours_trampoline, copies_and_relocates_real_prologues) {
    const PrologueCase cases[] = {
        {"frame_setup",
         {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10},
         6,
         Bytes{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xE9} + le32(0x00401006 - (k_tramp + 11))},
        {"hot_patch_entry",
         {0x8B, 0xFF, 0x55, 0x8B, 0xEC},
         5,
         Bytes{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xE9} + le32(0x00401005 - (k_tramp + 10))},
        {"saves_then_loads_arg",
         {0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x10},
         7,
         Bytes{0x53, 0x56, 0x57, 0x8B, 0x7C, 0x24, 0x10, 0xE9} + le32(0x00401007 - (k_tramp + 12))},
        {"frameless",
         {0x83, 0xEC, 0x0C, 0x8B, 0x44, 0x24, 0x10},
         7,
         Bytes{0x83, 0xEC, 0x0C, 0x8B, 0x44, 0x24, 0x10, 0xE9} + le32(0x00401007 - (k_tramp + 12))},
        {"fs_load",
         {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00},
         6,
         Bytes{0x64, 0xA1, 0x00, 0x00, 0x00, 0x00, 0xE9} + le32(0x00401006 - (k_tramp + 11))},
        {"seh_frame",
         {0x6A, 0xFF, 0x68, 0x10, 0x20, 0x40, 0x00},
         7,
         Bytes{0x6A, 0xFF, 0x68, 0x10, 0x20, 0x40, 0x00, 0xE9} + le32(0x00401007 - (k_tramp + 12))},
        {"big_stack_frame",
         {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00},
         6,
         Bytes{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0xE9} + le32(0x00401006 - (k_tramp + 11))},
        // An already hooked or thunked entry: the jump keeps its absolute destination.
        {"jmp_rel32_at_entry",
         {0xE9, 0x00, 0x10, 0x00, 0x00},
         5,
         Bytes{0xE9} + le32(0x00402005 - (k_tramp + 5)) + Bytes{0xE9} +
             le32(0x00401005 - (k_tramp + 10))},
        // A moved call pushes its original return address, so the callee returns after the
        // patch in the original code, and code that reads that address finds the same one.
        {"call_rel32_in_prologue",
         {0x55, 0xE8, 0x00, 0x20, 0x00, 0x00},
         6,
         Bytes{0x55, 0x68} + le32(0x00401006) + Bytes{0xE9} + le32(0x00403006 - (k_tramp + 11)) +
             Bytes{0xE9} + le32(0x00401006 - (k_tramp + 16))},
        // call $+5; pop eax: the pop runs in the original code and reads the original address.
        {"get_pc_call_next",
         {0xE8, 0x00, 0x00, 0x00, 0x00, 0x58},
         5,
         Bytes{0x68} + le32(0x00401005) + Bytes{0xE9} + le32(0x00401005 - (k_tramp + 10)) +
             Bytes{0xE9} + le32(0x00401005 - (k_tramp + 15))},
        // The longest moved call: after a widened short jcc at the entry.
        {"call_after_widened_jcc",
         {0x75, 0x10, 0x90, 0x90, 0xE8, 0x00, 0x01, 0x00, 0x00},
         9,
         Bytes{0x0F, 0x85} + le32(0x00401012 - (k_tramp + 6)) + Bytes{0x90, 0x90, 0x68} +
             le32(0x00401009) + Bytes{0xE9} + le32(0x00401109 - (k_tramp + 18)) + Bytes{0xE9} +
             le32(0x00401009 - (k_tramp + 23))},
        {"short_jcc_widened",
         {0x74, 0x10, 0x55, 0x8B, 0xEC},
         5,
         Bytes{0x0F, 0x84} + le32(0x00401012 - (k_tramp + 6)) + Bytes{0x55, 0x8B, 0xEC, 0xE9} +
             le32(0x00401005 - (k_tramp + 14))},
        // loop has no rel32 form: it takes a short hop to a jmp rel32; not taken, it jumps over it.
        {"loop_moved",
         {0xE2, 0x10, 0x55, 0x8B, 0xEC},
         5,
         Bytes{0xE2, 0x02, 0xEB, 0x05, 0xE9} + le32(0x00401012 - (k_tramp + 9)) +
             Bytes{0x55, 0x8B, 0xEC, 0xE9} + le32(0x00401005 - (k_tramp + 17))},
        // jcxz keeps its 67 prefix, which makes it test cx.
        {"jcxz_moved",
         {0x67, 0xE3, 0x10, 0x55, 0x90},
         5,
         Bytes{0x67, 0xE3, 0x02, 0xEB, 0x05, 0xE9} + le32(0x00401013 - (k_tramp + 10)) +
             Bytes{0x55, 0x90, 0xE9} + le32(0x00401005 - (k_tramp + 17))},
        // A branch hint prefix is dropped with the widening.
        {"hinted_jcc_widened",
         {0x3E, 0x74, 0x10, 0x55, 0x90},
         5,
         Bytes{0x0F, 0x84} + le32(0x00401013 - (k_tramp + 6)) + Bytes{0x55, 0x90, 0xE9} +
             le32(0x00401005 - (k_tramp + 13))},
        // A branch to the first byte after the copied range still lands in the original code.
        {"short_jcc_to_copied_end",
         {0x55, 0x74, 0x02, 0x8B, 0xEC},
         5,
         Bytes{0x55, 0x0F, 0x84} + le32(0x00401005 - (k_tramp + 7)) + Bytes{0x8B, 0xEC, 0xE9} +
             le32(0x00401005 - (k_tramp + 14))},
        {"near_jcc_moved",
         {0x85, 0xC0, 0x0F, 0x85, 0x00, 0x01, 0x00, 0x00},
         8,
         Bytes{0x85, 0xC0, 0x0F, 0x85} + le32(0x00401108 - (k_tramp + 8)) + Bytes{0xE9} +
             le32(0x00401008 - (k_tramp + 13))},
        // Unconditional short jump that ends the copied range, backwards out of it.
        {"short_jmp_widened",
         {0x55, 0x8B, 0xEC, 0x90, 0xEB, 0xF0},
         6,
         Bytes{0x55, 0x8B, 0xEC, 0x90, 0xE9} + le32(0x00400FF6 - (k_tramp + 9)) + Bytes{0xE9} +
             le32(0x00401006 - (k_tramp + 14))},
        // A ret that ends exactly at the patch boundary keeps the patch inside the function.
        {"ret_ending_at_patch",
         {0x8B, 0xFF, 0x33, 0xC0, 0xC3},
         5,
         Bytes{0x8B, 0xFF, 0x33, 0xC0, 0xC3, 0xE9} + le32(0x00401005 - (k_tramp + 10))},
        // Addresses wrap modulo 2^32, as the processor's EIP does.
        {"wraps_around_address_space",
         {0xE9, 0x00, 0x01, 0x00, 0x00},
         5,
         Bytes{0xE9} + le32(0x000000F5u - 0x00001005u) + Bytes{0xE9} +
             le32(0xFFFFFFF5u - 0x0000100Au),
         0xFFFFFFF0u,
         0x00001000u},
        // Two widened short branches plus a 15-byte instruction fill the whole buffer.
        {"worst_case_size",
         {0x74, 0x20, 0x75, 0x20, 0x64, 0x64, 0x64, 0x64, 0xC7, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00,
          0x78, 0x56, 0x34, 0x12},
         19,
         Bytes{0x0F, 0x84} + le32(0x00401022 - (k_tramp + 6)) + Bytes{0x0F, 0x85} +
             le32(0x00401024 - (k_tramp + 12)) +
             Bytes{0x64, 0x64, 0x64, 0x64, 0xC7, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00, 0x78, 0x56,
                   0x34, 0x12, 0xE9} +
             le32(0x00401013 - (k_tramp + 32))},
    };
    for (const PrologueCase& c : cases) {
        SCOPED_TRACE(c.name);
        hook::Trampoline t;
        const Bytes code = c.prologue + k_tail;
        ASSERT_EQ(hook::build_trampoline(code, c.target, c.tramp, t), TrampolineError::none);
        EXPECT_EQ(t.copied_length, c.copied_length);
        EXPECT_EQ(Bytes(t.code.begin(), t.code.begin() + t.size), c.trampoline);
    }
}

// A prologue that must not be moved, and why.
struct RefusedCase {
    const char* name;
    Bytes code;
    TrampolineError error;
};

TEST(detours_trampoline, refuses_prologues_it_cannot_move) {
    const RefusedCase cases[] = {
        {"ret_at_entry", {0xC3, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, TrampolineError::flow_ends_early},
        {"ret_after_xor", {0x33, 0xC0, 0xC3, 0x90, 0x90, 0x90}, TrampolineError::flow_ends_early},
        {"short_jmp_at_entry",
         {0xEB, 0x02, 0x90, 0x90, 0x55, 0x8B, 0xEC},
         TrampolineError::flow_ends_early},
        {"indirect_jmp_at_entry",
         {0xFF, 0xE0, 0xCC, 0xCC, 0xCC, 0xCC},
         TrampolineError::flow_ends_early},
        {"short_jcc_into_copied",
         {0x55, 0x74, 0x01, 0x8B, 0xEC, 0x90},
         TrampolineError::branch_into_copied},
        {"short_jcc_to_entry",
         {0x31, 0xC0, 0x74, 0xFC, 0x90, 0x90},
         TrampolineError::branch_into_copied},
        {"short_jmp_to_itself",
         {0x55, 0x8B, 0xEC, 0xEB, 0xFE, 0x90},
         TrampolineError::branch_into_copied},
        {"near_jmp_into_copied",
         {0x90, 0xE9, 0xFB, 0xFF, 0xFF, 0xFF},
         TrampolineError::branch_into_copied},
        {"call_through_memory",
         {0xFF, 0x15, 0x00, 0x10, 0x40, 0x00},
         TrampolineError::indirect_call},
        {"call_register_after_push",
         {0x55, 0xFF, 0xD0, 0x8B, 0xEC, 0x90},
         TrampolineError::indirect_call},
        {"unknown_opcode",
         {0x55, 0xD6, 0x90, 0x90, 0x90, 0x90},
         TrampolineError::unknown_instruction},
        {"int3_among_the_moved_bytes",
         {0x55, 0xCC, 0x8B, 0xEC, 0x90, 0x90},
         TrampolineError::flow_ends_early},
        {"too_few_bytes", {0x55, 0x8B, 0xEC}, TrampolineError::unknown_instruction},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        hook::Trampoline t;
        t.size = 7;  // stale contents from an earlier build must not survive a refusal
        EXPECT_EQ(hook::build_trampoline(c.code, k_target, k_tramp, t), c.error);
        EXPECT_EQ(t.size, 0u);
        EXPECT_EQ(t.copied_length, 0u);
    }
}

}  // namespace

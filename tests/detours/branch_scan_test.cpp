#include "platform/detours/branch_scan.h"

#include <gtest/gtest.h>

#include "tests/detours/byte_text.h"

namespace {

using hook_test::Bytes;
using hook_test::le32;
using hook_test::operator+;

// push ebp; mov ebp, esp; xor eax, eax: a 5-byte prologue that the patch overwrites whole.
const Bytes k_prologue = {0x55, 0x8B, 0xEC, 0x31, 0xC0};
constexpr uint32_t k_patched = 5;

// A function's code from its entry, and whether a branch in it comes back into the patch.
struct ScanCase {
    const char* name;
    Bytes code;
    bool into_patch;
};

TEST(detours_branch_scan, finds_branches_back_into_the_patched_bytes) {
    const ScanCase cases[] = {
        // inc eax; cmp eax, 10; jl to offset 3 (the xor): a loop whose head the patch overwrites.
        {"short_back_edge_to_offset_3",
         k_prologue + Bytes{0x40, 0x3D, 0x0A, 0x00, 0x00, 0x00, 0x7C, 0xF6, 0x5D, 0xC3}, true},
        {"near_back_edge_to_offset_1",
         k_prologue + Bytes{0x40, 0x0F, 0x8C} + le32(static_cast<uint32_t>(1 - 12)) +
             Bytes{0x5D, 0xC3},
         true},
        {"jmp_to_the_entry", k_prologue + Bytes{0x40, 0xEB, 0xF8}, true},
        {"call_into_the_patch",
         k_prologue + Bytes{0xE8} + le32(static_cast<uint32_t>(2 - 10)) + Bytes{0x5D, 0xC3}, true},
        // Past a ret that a jcc jumps over, the code goes on and is followed.
        {"back_edge_past_a_jumped_ret",
         k_prologue + Bytes{0x85, 0xC0, 0x74, 0x02, 0x5D, 0xC3, 0x40, 0xEB, 0xF3}, true},
        // Branches that leave the patched bytes alone.
        {"back_edge_after_the_patch",
         k_prologue + Bytes{0x40, 0x3D, 0x0A, 0x00, 0x00, 0x00, 0x7C, 0xF8, 0x5D, 0xC3}, false},
        {"recursive_call_of_the_entry",
         k_prologue + Bytes{0xE8} + le32(static_cast<uint32_t>(0 - 10)) + Bytes{0x5D, 0xC3}, false},
        {"forward_jcc_and_far_jmp",
         k_prologue + Bytes{0x74, 0x01, 0x40, 0xE9} + le32(0x1000) + Bytes{0xCC}, false},
        // Where the scan stops: the code after a ret nothing jumps past is another function's, an
        // unknown opcode ends what can be read as code, and the window is 64 bytes.
        {"next_function_not_scanned", k_prologue + Bytes{0x5D, 0xC3, 0x40, 0xEB, 0xF8}, false},
        {"unknown_opcode_ends_the_scan", k_prologue + Bytes{0x0F, 0x0B, 0x40, 0xEB, 0xF6}, false},
        {"beyond_the_window", k_prologue + Bytes(59, 0x90) + Bytes{0xEB, 0xC0}, false},
        {"last_in_the_window", k_prologue + Bytes(57, 0x90) + Bytes{0xEB, 0xC3}, true},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hook::branches_into_patch(c.code, k_patched), c.into_patch);
    }
}

}  // namespace

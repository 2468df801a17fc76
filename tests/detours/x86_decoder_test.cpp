#include "platform/detours/x86_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using hook::BranchKind;
using hook::BranchWidth;
using Bytes = std::vector<uint8_t>;

// One instruction and what the decoder must say about it.
struct KnownCase {
    const char* name;
    Bytes bytes;
    uint32_t length;
    BranchKind branch = BranchKind::none;
    BranchWidth width = BranchWidth::none;
    int32_t target_offset = 0;
    uint8_t condition = 0;
    bool is_return = false;
    bool is_indirect_jump = false;
    bool is_indirect_call = false;
    bool is_stop = false;
};

// Puts prefix_count copies of the fs prefix before the tail. With a one-byte nop, 14 prefixes make
// the longest legal x86 instruction of 15 bytes, and 15 prefixes make one too long.
Bytes prefixed(size_t prefix_count, Bytes tail) {
    Bytes bytes(prefix_count, 0x64);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

const std::vector<KnownCase>& known_cases() {
    static const std::vector<KnownCase> cases = {
        {"push_ebp", {0x55}, 1},
        {"pop_edi", {0x5F}, 1},
        {"mov_ebp_esp", {0x8B, 0xEC}, 2},
        {"mov_edi_edi", {0x8B, 0xFF}, 2},
        {"sub_esp_imm8", {0x83, 0xEC, 0x10}, 3},
        {"sub_esp_imm32", {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},
        {"push_imm8", {0x6A, 0xFF}, 2},
        {"push_imm32", {0x68, 0x78, 0x56, 0x34, 0x12}, 5},
        {"push_imm16", {0x66, 0x68, 0x34, 0x12}, 4},
        {"mov_sib_disp8", {0x8B, 0x7C, 0x24, 0x10}, 4},
        {"mov_sib_disp32", {0x8B, 0x84, 0x24, 0x00, 0x01, 0x00, 0x00}, 7},
        {"mov_sib_no_base", {0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}, 7},
        {"mov_absolute", {0x8B, 0x05, 0x00, 0x10, 0x40, 0x00}, 6},
        {"lea_disp8", {0x8D, 0x4D, 0xF0}, 3},
        {"lea_disp32", {0x8D, 0x8D, 0x00, 0xFF, 0xFF, 0xFF}, 6},
        {"xor_reg", {0x33, 0xC0}, 2},
        {"and_reg", {0x23, 0xC1}, 2},
        {"test_reg", {0x85, 0xC0}, 2},
        {"cmp_disp8", {0x3B, 0x45, 0x08}, 3},
        {"add_eax_imm32", {0x05, 0x01, 0x00, 0x00, 0x00}, 5},
        {"cmp_byte_imm8", {0x80, 0x7D, 0x08, 0x00}, 4},
        {"cmp_dword_imm32", {0x81, 0x7D, 0x08, 0x00, 0x00, 0x01, 0x00}, 7},
        {"cmp_word_imm16", {0x66, 0x81, 0x7D, 0x08, 0x34, 0x12}, 6},
        {"test_rm_imm32", {0xF7, 0x45, 0x08, 0x01, 0x00, 0x00, 0x00}, 7},
        {"neg_rm", {0xF7, 0xD8}, 2},
        {"mov_reg_imm32", {0xB8, 0x01, 0x00, 0x00, 0x00}, 5},
        {"mov_reg_imm16", {0x66, 0xB8, 0x01, 0x00}, 4},
        {"mov_byte_imm8", {0xC6, 0x45, 0xFF, 0x00}, 4},
        {"mov_dword_imm32", {0xC7, 0x04, 0x24, 0x01, 0x00, 0x00, 0x00}, 7},
        {"mov_word_imm16", {0x66, 0xC7, 0x45, 0xFC, 0x00, 0x00}, 6},
        {"fs_moffs", {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, 6},
        {"fs_modrm_absolute", {0x64, 0x8B, 0x0D, 0x00, 0x00, 0x00, 0x00}, 7},
        {"shl_imm8", {0xC1, 0xE0, 0x04}, 3},
        {"enter", {0xC8, 0x10, 0x00, 0x00}, 4},
        {"nop", {0x90}, 1},
        {"rep_stosd", {0xF3, 0xAB}, 2},
        {"movzx_byte", {0x0F, 0xB6, 0x45, 0x08}, 4},
        {"movzx_word", {0x0F, 0xB7, 0xC0}, 3},
        {"movsx_byte", {0x0F, 0xBE, 0x4D, 0xFF}, 4},
        {"movsx_word", {0x0F, 0xBF, 0xC8}, 3},
        {"fld_sib", {0xD9, 0x44, 0x24, 0x04}, 4},
        {"movss_sib", {0xF3, 0x0F, 0x10, 0x44, 0x24, 0x04}, 6},
        {"long_nop", {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}, 6},
        {"longest_allowed", prefixed(14, {0x90}), 15},
        {"int3_stops",
         {0xCC},
         1,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         false,
         true},
        {"ud2_stops",
         {0x0F, 0x0B},
         2,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         false,
         true},
        {"ud1_stops",
         {0x0F, 0xB9, 0x00},
         3,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         false,
         true},
        {"hlt_stops",
         {0xF4},
         1,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         false,
         true},
        {"jmp_far_stops",
         {0xEA, 0x00, 0x10, 0x40, 0x00, 0x1B, 0x00},
         7,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         false,
         true},
        {"call_far_pushes_like_an_indirect_call",
         {0x9A, 0x00, 0x10, 0x40, 0x00, 0x1B, 0x00},
         7,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         true},
        {"iret", {0xCF}, 1, BranchKind::none, BranchWidth::none, 0, 0, true},
        {"ret_16bit", {0x66, 0xC3}, 2, BranchKind::none, BranchWidth::none, 0, 0, true},
        {"loop_rel8", {0xE2, 0xFE}, 2, BranchKind::loop, BranchWidth::rel8, 0},
        {"loopne_rel8", {0xE0, 0x10}, 2, BranchKind::loop, BranchWidth::rel8, 0x12},
        {"jecxz_rel8", {0xE3, 0x10}, 2, BranchKind::loop, BranchWidth::rel8, 0x12},
        {"jcxz_rel8", {0x67, 0xE3, 0x10}, 3, BranchKind::loop, BranchWidth::rel8, 0x13},
        {"hinted_jcc", {0x3E, 0x74, 0x00}, 3, BranchKind::jcc, BranchWidth::rel8, 3, 0x4},
        {"bnd_jmp_rel32",
         {0xF2, 0xE9, 0x00, 0x00, 0x00, 0x00},
         6,
         BranchKind::jmp,
         BranchWidth::rel32,
         6},
        {"fwait", {0x9B}, 1},
        {"push_es", {0x06}, 1},
        {"daa", {0x27}, 1},
        {"pushf", {0x9C}, 1},
        {"bound_memory", {0x62, 0x00}, 2},
        {"les_memory", {0xC4, 0x45, 0x08}, 3},
        {"arpl", {0x63, 0xC8}, 2},
        {"grp1_alias_82", {0x82, 0xC0, 0x01}, 3},
        {"test_rm8_imm8_slot_1", {0xF6, 0xC8, 0x01}, 3},
        {"test_rm_imm32_slot_1", {0xF7, 0xC8, 0x01, 0x00, 0x00, 0x00}, 6},
        {"int_imm8", {0xCD, 0x2E}, 2},
        {"aam", {0xD4, 0x0A}, 2},
        {"xlat", {0xD7}, 1},
        {"in_imm8", {0xE4, 0x60}, 2},
        {"out_dx", {0xEE}, 1},
        {"mov_to_segment", {0x8E, 0xD8}, 2},
        {"address_size_modrm", {0x67, 0x8B, 0x00}, 3},
        {"address_size_disp8", {0x67, 0x8B, 0x46, 0x08}, 4},
        {"address_size_disp16", {0x67, 0x8B, 0x86, 0x34, 0x12}, 5},
        {"address_size_absolute", {0x67, 0x8B, 0x06, 0x34, 0x12}, 5},
        {"address_size_moffs", {0x67, 0xA1, 0x34, 0x12}, 4},
        {"mov_from_cr0_ignores_mod", {0x0F, 0x20, 0x00}, 3},
        {"rdtsc", {0x0F, 0x31}, 2},
        {"cpuid", {0x0F, 0xA2}, 2},
        {"bswap", {0x0F, 0xC8}, 2},
        {"endbr32", {0xF3, 0x0F, 0x1E, 0xFB}, 4},
        {"prefetch", {0x0F, 0x18, 0x08}, 3},
        {"amd_3dnow", {0x0F, 0x0F, 0xC1, 0x9E}, 4},
        {"shld_imm8", {0x0F, 0xA4, 0xC2, 0x04}, 4},
        {"bt_imm8", {0x0F, 0xBA, 0xE0, 0x05}, 4},
        {"popcnt", {0xF3, 0x0F, 0xB8, 0xC1}, 4},
        {"cmpps_imm8", {0x0F, 0xC2, 0xC1, 0x00}, 4},
        {"pshufd_imm8", {0x66, 0x0F, 0x70, 0xC1, 0x1B}, 5},
        {"psrlw_imm8", {0x0F, 0x71, 0xD0, 0x04}, 4},
        {"lock_cmpxchg8b", {0xF0, 0x0F, 0xC7, 0x0E}, 4},
        {"sse2_paddd_sib", {0x66, 0x0F, 0xFE, 0x44, 0x24, 0x10}, 6},
        {"pshufb_three_byte_map", {0x66, 0x0F, 0x38, 0x00, 0xC1}, 5},
        {"palignr_three_byte_map_imm8", {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x04}, 6},
        {"crc32_three_byte_map", {0xF2, 0x0F, 0x38, 0xF1, 0x04, 0x24}, 6},
        {"call_indirect",
         {0xFF, 0x15, 0x00, 0x10, 0x40, 0x00},
         6,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         true},
        {"call_reg",
         {0xFF, 0xD0},
         2,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         true},
        {"call_far_indirect",
         {0xFF, 0x5D, 0x08},
         3,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         false,
         true},
        {"push_rm_is_no_call", {0xFF, 0x75, 0x08}, 3},
        {"jmp_indirect",
         {0xFF, 0x25, 0x00, 0x10, 0x40, 0x00},
         6,
         BranchKind::none,
         BranchWidth::none,
         0,
         0,
         false,
         true},
        {"jmp_reg", {0xFF, 0xE0}, 2, BranchKind::none, BranchWidth::none, 0, 0, false, true},
        {"ret", {0xC3}, 1, BranchKind::none, BranchWidth::none, 0, 0, true},
        {"ret_imm16", {0xC2, 0x08, 0x00}, 3, BranchKind::none, BranchWidth::none, 0, 0, true},
        {"rep_ret", {0xF3, 0xC3}, 2, BranchKind::none, BranchWidth::none, 0, 0, true},
        {"jmp_rel32",
         {0xE9, 0x00, 0x10, 0x00, 0x00},
         5,
         BranchKind::jmp,
         BranchWidth::rel32,
         0x1005},
        {"jmp_rel32_to_self",
         {0xE9, 0xFB, 0xFF, 0xFF, 0xFF},
         5,
         BranchKind::jmp,
         BranchWidth::rel32,
         0},
        {"call_rel32",
         {0xE8, 0x10, 0x00, 0x00, 0x00},
         5,
         BranchKind::call,
         BranchWidth::rel32,
         0x15},
        {"jmp_rel8", {0xEB, 0x02}, 2, BranchKind::jmp, BranchWidth::rel8, 4},
        {"jmp_rel8_to_self", {0xEB, 0xFE}, 2, BranchKind::jmp, BranchWidth::rel8, 0},
        {"je_rel8", {0x74, 0x10}, 2, BranchKind::jcc, BranchWidth::rel8, 0x12, 0x4},
        {"jg_rel8_back", {0x7F, 0xF0}, 2, BranchKind::jcc, BranchWidth::rel8, -14, 0xF},
        {"je_rel32",
         {0x0F, 0x84, 0x00, 0x01, 0x00, 0x00},
         6,
         BranchKind::jcc,
         BranchWidth::rel32,
         0x106,
         0x4},
        {"jo_rel32_back",
         {0x0F, 0x80, 0x00, 0x00, 0x00, 0x80},
         6,
         BranchKind::jcc,
         BranchWidth::rel32,
         static_cast<int32_t>(0x80000006u),
         0x0},
    };
    return cases;
}

TEST(detours_decoder, reports_length_and_branch_of_known_instructions) {
    for (const KnownCase& c : known_cases()) {
        SCOPED_TRACE(c.name);
        // Trailing bytes must not change the answer: decoding stops at the instruction's end.
        Bytes code = c.bytes;
        code.insert(code.end(), {0x90, 0x90, 0x90});
        const hook::Instruction insn = hook::decode_instruction(code);
        EXPECT_EQ(insn.length, c.length);
        EXPECT_EQ(insn.branch, c.branch);
        EXPECT_EQ(insn.width, c.width);
        EXPECT_EQ(insn.target_offset, c.target_offset);
        EXPECT_EQ(insn.condition, c.condition);
        EXPECT_EQ(insn.is_return, c.is_return);
        EXPECT_EQ(insn.is_indirect_jump, c.is_indirect_jump);
        EXPECT_EQ(insn.is_indirect_call, c.is_indirect_call);
        EXPECT_EQ(insn.is_stop, c.is_stop);
        // Exactly the instruction's own bytes are enough.
        EXPECT_EQ(hook::decode_length(c.bytes), c.length);
    }
}

// Byte runs that must come back unknown rather than with a guessed length.
struct UnknownCase {
    const char* name;
    Bytes bytes;
};

TEST(detours_decoder, reports_unknown_instead_of_guessing) {
    const UnknownCase cases[] = {
        UnknownCase{"empty", {}},
        UnknownCase{"undefined_two_byte_0f_0a", {0x0F, 0x0A, 0x90}},
        UnknownCase{"salc", {0xD6, 0x90}},
        UnknownCase{"vex_two_byte", {0xC5, 0xF8, 0x77}},
        UnknownCase{"vex_three_byte", {0xC4, 0xE2, 0x79, 0x18, 0x00}},
        UnknownCase{"evex", {0x62, 0xF1, 0x7C, 0x48, 0x28, 0xC1}},
        UnknownCase{"xop", {0x8F, 0xE8, 0x78, 0xC0, 0xC1, 0x01}},
        UnknownCase{"jmpe", {0x0F, 0xB8, 0x00, 0x00, 0x00, 0x00}},
        UnknownCase{"segment_register_7", {0x8C, 0xF8}},
        UnknownCase{"xbegin_not_mov", {0xC7, 0xF8, 0x00, 0x00, 0x00, 0x00}},
        UnknownCase{"lea_register_operand", {0x8D, 0xC0}},
        UnknownCase{"ff_slot_7", {0xFF, 0xFF}},
        UnknownCase{"jmp_rel16", {0x66, 0xE9, 0x00, 0x00}},
        UnknownCase{"jcc_rel8_with_16_bit_eip", {0x66, 0x74, 0x00}},
        UnknownCase{"loop_with_16_bit_eip", {0x66, 0xE2, 0x00}},
        UnknownCase{"only_prefixes", {0x64, 0x66}},
        UnknownCase{"cut_rel32", {0xE9, 0x00, 0x00}},
        UnknownCase{"cut_before_sib", {0x8B, 0x04}},
        UnknownCase{"cut_before_disp8", {0x8B, 0x44, 0x24}},
        UnknownCase{"cut_disp32", {0x8B, 0x05, 0x00, 0x10, 0x40}},
        UnknownCase{"cut_disp16", {0x67, 0x8B, 0x86, 0x34}},
        UnknownCase{"cut_imm32", {0x81, 0xEC, 0x00, 0x01}},
        UnknownCase{"cut_jcc_rel32", {0x0F, 0x84, 0x00}},
        UnknownCase{"cut_three_byte_map", {0x0F, 0x3A, 0x0F, 0xC1}},
        UnknownCase{"longer_than_15", prefixed(15, {0x90})},
    };
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const hook::Instruction insn = hook::decode_instruction(c.bytes);
        EXPECT_FALSE(insn.known());
        EXPECT_EQ(insn.length, 0u);
        EXPECT_EQ(insn.branch, BranchKind::none);
    }
}

}  // namespace

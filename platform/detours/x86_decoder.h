// Instruction-length decoding for 32-bit x86 code: the whole one-byte map, the two-byte map 0F xx
// and the uniform three-byte maps 0F 38 xx and 0F 3A xx, with every legacy prefix.
#pragma once

#include <cstdint>
#include <span>

namespace hook {

// Longest encoding the processor accepts; longer byte runs are not one instruction.
inline constexpr uint32_t k_max_instruction_length = 15;

// Which relative control transfer an instruction performs, if any. `loop` is the rel8-only
// family loop/loope/loopne/jecxz/jcxz: conditional, with no rel32 form.
enum class BranchKind : uint8_t { none, jmp, call, jcc, loop };

// Width of a relative branch's displacement field.
enum class BranchWidth : uint8_t { none, rel8, rel32 };

// What the decoder learned about one instruction.
struct Instruction {
    uint32_t length = 0;  // bytes including prefixes; 0 when the opcode is not known
    BranchKind branch = BranchKind::none;
    BranchWidth width = BranchWidth::none;
    uint8_t condition = 0;      // jcc condition code, 0..15 (the low nibble of 7x / 0F 8x)
    int32_t target_offset = 0;  // branch destination minus the instruction's first byte, mod 2^32
    bool is_return = false;     // ret / ret imm16 / retf / iret
    bool is_stop = false;       // int3, ud0/ud1/ud2, hlt, jmp far: never falls through
    bool is_indirect_jump = false;  // jmp r/m: control never falls through
    bool is_indirect_call = false;  // call r/m: its return address is the next instruction's
    uint8_t prefix_count = 0;       // legacy prefix bytes before the opcode
    uint8_t modrm_offset = 0;       // where the ModRM byte is, 0 when there is none

    bool known() const { return length != 0; }
    bool is_relative_branch() const { return branch != BranchKind::none; }
    // Control never falls through to the next instruction.
    bool ends_flow() const {
        return is_return || is_stop || is_indirect_jump || branch == BranchKind::jmp;
    }
};

// Decodes the instruction that starts at code[0]. Returns length 0 for opcodes that are not
// defined in 32-bit code (and for VEX, EVEX and XOP encodings, transactional xbegin/xabort and
// branches with a 16-bit operand size) and for encodings cut off by the end of `code`; it never
// guesses a length.
Instruction decode_instruction(std::span<const uint8_t> code);

// Length of the instruction at code[0], or 0 when it cannot be decoded.
uint32_t decode_length(std::span<const uint8_t> code);

}  // namespace hook

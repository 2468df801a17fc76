#include "platform/detours/x86_decoder.h"

namespace hook {
namespace {

// Prefix bytes seen before the opcode.
struct Prefixes {
    uint32_t count = 0;
    bool operand_size = false;  // 66: immediates of "z" size shrink to 16 bits
    bool other = false;         // segment overrides and lock (F2/F3 change no length)
};

bool is_segment_prefix(uint8_t b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
}

// Bytes taken by a ModRM byte at code[pos] plus its SIB and displacement; 0 if cut off.
uint32_t modrm_length(std::span<const uint8_t> code, uint32_t pos) {
    if (pos >= code.size()) return 0;
    const uint8_t modrm = code[pos];
    const uint8_t mod = modrm >> 6;
    const uint8_t rm = modrm & 7;
    if (mod == 3) return 1;
    uint32_t length = 1;
    if (rm == 4) {
        if (pos + 1 >= code.size()) return 0;
        const uint8_t base = code[pos + 1] & 7;
        length += 1;
        if (mod == 0 && base == 5) length += 4;  // [index*scale + disp32]
    } else if (mod == 0 && rm == 5) {
        length += 4;  // [disp32]
    }
    if (mod == 1) length += 1;
    if (mod == 2) length += 4;
    return length;
}

// The reg field (bits 5..3) of the ModRM byte at code[pos]; callers check pos is in range.
uint8_t modrm_reg(std::span<const uint8_t> code, uint32_t pos) { return (code[pos] >> 3) & 7; }

bool modrm_is_register(std::span<const uint8_t> code, uint32_t pos) {
    return (code[pos] >> 6) == 3;
}

// Accepts a decoded length only if the bytes are all there and within the processor's limit.
Instruction finish(std::span<const uint8_t> code, Instruction insn) {
    if (insn.length == 0 || insn.length > code.size() || insn.length > k_max_instruction_length) {
        return {};
    }
    return insn;
}

Instruction plain(uint32_t length) {
    Instruction insn;
    insn.length = length;
    return insn;
}

int32_t read_rel8(std::span<const uint8_t> code, uint32_t pos) {
    return static_cast<int8_t>(code[pos]);
}

int32_t read_rel32(std::span<const uint8_t> code, uint32_t pos) {
    const uint32_t v = uint32_t{code[pos]} | uint32_t{code[pos + 1]} << 8 |
                       uint32_t{code[pos + 2]} << 16 | uint32_t{code[pos + 3]} << 24;
    return static_cast<int32_t>(v);
}

// A relative branch whose displacement field ends the instruction.
Instruction branch(std::span<const uint8_t> code, uint32_t length, BranchKind kind,
                   BranchWidth width, uint8_t condition) {
    Instruction insn;
    insn.length = length;
    if (length > code.size()) return {};
    insn.branch = kind;
    insn.width = width;
    insn.condition = condition;
    const int32_t rel =
        width == BranchWidth::rel8 ? read_rel8(code, length - 1) : read_rel32(code, length - 4);
    // Destination = next instruction + displacement, wrapping like 32-bit EIP does.
    insn.target_offset = static_cast<int32_t>(length + static_cast<uint32_t>(rel));
    return insn;
}

// Length of an instruction made of opcode, ModRM operand and `imm` immediate bytes.
Instruction with_modrm(std::span<const uint8_t> code, uint32_t pos, uint32_t imm) {
    const uint32_t m = modrm_length(code, pos);
    if (m == 0) return {};
    return plain(pos + m + imm);
}

// SSE/MMX moves and arithmetic that take a ModRM operand and no immediate, whatever the prefix.
bool is_simd_modrm_opcode(uint8_t op) {
    switch (op) {
    case 0x10:
    case 0x11:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
    case 0x51:
    case 0x54:
    case 0x57:
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5C:
    case 0x5E:
    case 0x6E:
    case 0x6F:
    case 0x7E:
    case 0x7F:
    case 0xD6:
    case 0xEF: return true;
    default: return false;
    }
}

// Two-byte opcodes 0F xx; `pos` indexes the byte after 0F.
Instruction decode_two_byte(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    if (pos >= code.size()) return {};
    const uint8_t op = code[pos++];
    if (op >= 0x80 && op <= 0x8F) {
        // With 66 the displacement is 16 bits and EIP is truncated; that form is not relocatable.
        if (p.count != 0) return {};
        return branch(code, pos + 4, BranchKind::jcc, BranchWidth::rel32, op & 0x0F);
    }
    if ((op >= 0x40 && op <= 0x4F) || (op >= 0x90 && op <= 0x9F)) {  // cmovcc, setcc
        return with_modrm(code, pos, 0);
    }
    if (op >= 0xC8 && op <= 0xCF) return plain(pos);  // bswap reg
    switch (op) {
    case 0x1F:  // nop r/m
        if (pos >= code.size() || modrm_reg(code, pos) != 0) return {};
        return with_modrm(code, pos, 0);
    case 0xAF:  // imul r, r/m
    case 0xB0:
    case 0xB1:  // cmpxchg
    case 0xB6:
    case 0xB7:  // movzx
    case 0xBE:
    case 0xBF:  // movsx
    case 0xC0:
    case 0xC1:  // xadd
        return with_modrm(code, pos, 0);
    default: break;
    }
    if (is_simd_modrm_opcode(op)) return with_modrm(code, pos, 0);
    return {};
}

// One-byte opcodes; `pos` indexes the opcode byte.
Instruction decode_one_byte(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    const uint8_t op = code[pos++];
    const uint32_t imm_z = p.operand_size ? 2 : 4;

    if (op == 0x0F) return decode_two_byte(code, pos, p);
    if (op < 0x40) {
        // add/or/adc/sbb/and/sub/xor/cmp in their six forms; the other slots are not ALU ops.
        switch (op & 7) {
        case 0:
        case 1:
        case 2:
        case 3: return with_modrm(code, pos, 0);
        case 4: return plain(pos + 1);
        case 5: return plain(pos + imm_z);
        default: return {};
        }
    }
    if (op <= 0x61) return plain(pos);  // inc/dec/push/pop reg, pusha, popa
    if (op >= 0x70 && op <= 0x7F) {
        if (p.count != 0) return {};
        return branch(code, pos + 1, BranchKind::jcc, BranchWidth::rel8, op & 0x0F);
    }
    if (op >= 0x90 && op <= 0x99) return plain(pos);      // nop, xchg eax/reg, cwde, cdq
    if (op >= 0xA0 && op <= 0xA3) return plain(pos + 4);  // mov with a 32-bit moffs
    if ((op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF)) return plain(pos);  // string ops
    if (op >= 0xB0 && op <= 0xB7) return plain(pos + 1);
    if (op >= 0xB8 && op <= 0xBF) return plain(pos + imm_z);
    if (op >= 0xD8 && op <= 0xDF) return with_modrm(code, pos, 0);  // x87: ModRM, no immediate

    switch (op) {
    case 0x68: return plain(pos + imm_z);
    case 0x69: return with_modrm(code, pos, imm_z);
    case 0x6A: return plain(pos + 1);
    case 0x6B: return with_modrm(code, pos, 1);
    case 0x80:
    case 0x83: return with_modrm(code, pos, 1);
    case 0x81: return with_modrm(code, pos, imm_z);
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8E: return with_modrm(code, pos, 0);
    case 0x8D:  // lea needs a memory operand
        if (pos >= code.size() || modrm_is_register(code, pos)) return {};
        return with_modrm(code, pos, 0);
    case 0x8F:  // pop r/m is /0 only
        if (pos >= code.size() || modrm_reg(code, pos) != 0) return {};
        return with_modrm(code, pos, 0);
    case 0x9C:
    case 0x9D: return plain(pos);
    case 0xA8: return plain(pos + 1);
    case 0xA9: return plain(pos + imm_z);
    case 0xC0:
    case 0xC1:  // shift r/m, imm8 (/6 is undefined)
        if (pos >= code.size() || modrm_reg(code, pos) == 6) return {};
        return with_modrm(code, pos, 1);
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
        if (pos >= code.size() || modrm_reg(code, pos) == 6) return {};
        return with_modrm(code, pos, 0);
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB: {
        if (p.operand_size || p.other) return {};
        Instruction insn = plain(pos + ((op & 1) ? 0 : 2));
        insn.is_return = true;
        return insn;
    }
    case 0xC6:
    case 0xC7:  // mov r/m, imm is /0 only (other reg values are xabort/xbegin)
        if (pos >= code.size() || modrm_reg(code, pos) != 0) return {};
        return with_modrm(code, pos, op == 0xC6 ? 1 : imm_z);
    case 0xC8: return plain(pos + 3);  // enter imm16, imm8
    case 0xC9:
    case 0xCC: return plain(pos);
    case 0xCD: return plain(pos + 1);
    case 0xE8:
    case 0xE9:
        if (p.count != 0) return {};
        return branch(code, pos + 4, op == 0xE8 ? BranchKind::call : BranchKind::jmp,
                      BranchWidth::rel32, 0);
    case 0xEB:
        if (p.count != 0) return {};
        return branch(code, pos + 1, BranchKind::jmp, BranchWidth::rel8, 0);
    case 0xF5:
    case 0xF8:
    case 0xF9:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD: return plain(pos);  // cmc, clc/stc, cli/sti, cld/std
    case 0xF6:
    case 0xF7: {  // test r/m, imm is /0; /1 is an undocumented alias
        if (pos >= code.size()) return {};
        const uint8_t reg = modrm_reg(code, pos);
        if (reg == 1) return {};
        const uint32_t imm = reg != 0 ? 0 : (op == 0xF6 ? 1 : imm_z);
        return with_modrm(code, pos, imm);
    }
    case 0xFE:  // inc/dec r/m8
        if (pos >= code.size() || modrm_reg(code, pos) > 1) return {};
        return with_modrm(code, pos, 0);
    case 0xFF: {  // inc, dec, call, call far, jmp, jmp far, push
        if (pos >= code.size()) return {};
        const uint8_t reg = modrm_reg(code, pos);
        if (reg == 7) return {};
        if ((reg == 3 || reg == 5) && modrm_is_register(code, pos)) return {};
        Instruction insn = with_modrm(code, pos, 0);
        insn.is_indirect_jump = insn.known() && (reg == 4 || reg == 5);
        insn.is_indirect_call = insn.known() && (reg == 2 || reg == 3);
        return insn;
    }
    default: return {};
    }
}

}  // namespace

Instruction decode_instruction(std::span<const uint8_t> code) {
    Prefixes p;
    for (; p.count < code.size() && p.count < k_max_instruction_length; ++p.count) {
        const uint8_t b = code[p.count];
        if (b == 0x66) {
            p.operand_size = true;
        } else if (b == 0xF0 || is_segment_prefix(b)) {
            p.other = true;
        } else if (b != 0xF2 && b != 0xF3) {
            break;  // 67 (16-bit addressing) is deliberately not accepted
        }
    }
    if (p.count >= code.size() || p.count >= k_max_instruction_length) return {};
    return finish(code, decode_one_byte(code, p.count, p));
}

uint32_t decode_length(std::span<const uint8_t> code) { return decode_instruction(code).length; }

}  // namespace hook

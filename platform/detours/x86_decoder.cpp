#include "platform/detours/x86_decoder.h"

namespace hook {
namespace {

// Prefix bytes seen before the opcode.
struct Prefixes {
    uint32_t count = 0;
    bool operand_size = false;  // 66: immediates of "z" size shrink to 16 bits
    bool address_size = false;  // 67: ModRM and moffs address with 16 bits
    bool repeat_ne = false;     // F2
    bool repeat = false;        // F3
};

bool is_segment_prefix(uint8_t b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65;
}

// Bytes taken by a 16-bit-addressing ModRM byte at code[pos] and its displacement.
uint32_t modrm16_length(uint8_t modrm) {
    const uint8_t mod = modrm >> 6;
    if (mod == 3) return 1;
    if (mod == 1) return 2;
    if (mod == 2 || (modrm & 7) == 6) return 3;  // disp16, or [disp16] alone
    return 1;
}

// Bytes taken by a ModRM byte at code[pos] plus its SIB and displacement; 0 if cut off.
uint32_t modrm_length(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    if (pos >= code.size()) return 0;
    const uint8_t modrm = code[pos];
    if (p.address_size) return modrm16_length(modrm);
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

// The reg field (bits 5..3) of the ModRM byte at code[pos], 8 when the byte is cut off.
uint8_t modrm_reg(std::span<const uint8_t> code, uint32_t pos) {
    return pos < code.size() ? (code[pos] >> 3) & 7 : 8;
}

// Whether the ModRM byte at code[pos] names a register; callers check pos first.
bool modrm_is_register(std::span<const uint8_t> code, uint32_t pos) {
    return pos < code.size() && (code[pos] >> 6) == 3;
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

// An instruction after which control never goes on to the next one.
Instruction stop(uint32_t length) {
    Instruction insn = plain(length);
    insn.is_stop = true;
    return insn;
}

Instruction ret(uint32_t length) {
    Instruction insn = plain(length);
    insn.is_return = true;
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

// A relative branch whose displacement field ends the instruction. With a 66 prefix the
// displacement is 16 bits and EIP is cut to 16 bits: not a form 32-bit code uses, so not known.
Instruction branch(std::span<const uint8_t> code, const Prefixes& p, uint32_t length,
                   BranchKind kind, BranchWidth width, uint8_t condition) {
    if (p.operand_size || length > code.size()) return {};
    Instruction insn;
    insn.length = length;
    insn.branch = kind;
    insn.width = width;
    insn.condition = condition;
    const int32_t rel =
        width == BranchWidth::rel8 ? read_rel8(code, length - 1) : read_rel32(code, length - 4);
    // Destination = next instruction + displacement, wrapping like 32-bit EIP does.
    insn.target_offset = static_cast<int32_t>(length + static_cast<uint32_t>(rel));
    return insn;
}

// An instruction made of opcode, ModRM operand and `imm` immediate bytes.
Instruction with_modrm(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p,
                       uint32_t imm) {
    const uint32_t m = modrm_length(code, pos, p);
    if (m == 0) return {};
    Instruction insn = plain(pos + m + imm);
    insn.modrm_offset = static_cast<uint8_t>(pos);
    return insn;
}

// The same with a memory operand only: the register form is another instruction (VEX, EVEX).
Instruction with_memory_modrm(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    if (pos >= code.size() || modrm_is_register(code, pos)) return {};
    return with_modrm(code, pos, p, 0);
}

// Two-byte opcodes that are a single byte after 0F, with no operand.
bool is_two_byte_plain(uint8_t op) {
    switch (op) {
    case 0x05:  // syscall
    case 0x06:  // clts
    case 0x07:  // sysret
    case 0x08:  // invd
    case 0x09:  // wbinvd
    case 0x0E:  // femms
    case 0x30:  // wrmsr
    case 0x31:  // rdtsc
    case 0x32:  // rdmsr
    case 0x33:  // rdpmc
    case 0x34:  // sysenter
    case 0x35:  // sysexit
    case 0x37:  // getsec
    case 0x77:  // emms
    case 0xA0:  // push fs
    case 0xA1:  // pop fs
    case 0xA2:  // cpuid
    case 0xA8:  // push gs
    case 0xA9:  // pop gs
    case 0xAA:  // rsm
        return true;
    default: return op >= 0xC8 && op <= 0xCF;  // bswap
    }
}

// Two-byte opcodes 0F xx (and the three-byte maps behind 0F 38 and 0F 3A); `pos` indexes the
// byte after 0F.
Instruction decode_two_byte(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    if (pos >= code.size()) return {};
    const uint8_t op = code[pos++];
    if (op >= 0x80 && op <= 0x8F) {
        return branch(code, p, pos + 4, BranchKind::jcc, BranchWidth::rel32, op & 0x0F);
    }
    if (is_two_byte_plain(op)) return plain(pos);
    switch (op) {
    case 0x00:  // sldt/str/lldt/ltr/verr/verw
        if (modrm_reg(code, pos) >= 6) return {};
        return with_modrm(code, pos, p, 0);
    case 0x0B: return stop(pos);                    // ud2
    case 0x0F: return with_modrm(code, pos, p, 1);  // 3DNow!: the opcode is an immediate byte
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:  // mov to or from a control or debug register: the ModRM always names registers
        if (pos >= code.size()) return {};
        return plain(pos + 1);
    case 0x38:  // three-byte map: opcode, ModRM
        return with_modrm(code, pos + 1, p, 0);
    case 0x3A:  // three-byte map: opcode, ModRM, imm8
        return with_modrm(code, pos + 1, p, 1);
    case 0x70:  // pshufw/pshufd/pshufhw/pshuflw
        return with_modrm(code, pos, p, 1);
    case 0x71:
    case 0x72:
    case 0x73:  // shifts of MMX/XMM registers by imm8
        if (!modrm_is_register(code, pos)) return {};
        return with_modrm(code, pos, p, 1);
    case 0x78:
    case 0x79:  // vmread/vmwrite; with 66 or F2 these are AMD's extrq/insertq
        if (p.operand_size || p.repeat_ne) return {};
        return with_modrm(code, pos, p, 0);
    case 0xA4:
    case 0xAC:  // shld/shrd by imm8
    case 0xC2:  // cmpps/cmpss/cmppd/cmpsd
    case 0xC4:  // pinsrw
    case 0xC5:  // pextrw
    case 0xC6:  // shufps/shufpd
        return with_modrm(code, pos, p, 1);
    case 0xB8:  // popcnt with F3; jmpe without it
        if (!p.repeat) return {};
        return with_modrm(code, pos, p, 0);
    case 0xB9:    // ud1
    case 0xFF: {  // ud0
        Instruction insn = with_modrm(code, pos, p, 0);
        insn.is_stop = insn.known();
        return insn;
    }
    case 0xBA:  // bt/bts/btr/btc r/m, imm8 are /4../7
        if (modrm_reg(code, pos) < 4) return {};
        return with_modrm(code, pos, p, 1);
    case 0x04:
    case 0x0A:
    case 0x0C:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x36:
    case 0x39:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x7A:
    case 0x7B:
    case 0xA6:
    case 0xA7: return {};
    default:
        // Every other slot of the map takes a ModRM operand and no immediate: system groups
        // 0F 01..03, prefetch and hint nops 0D, 18..1F, SSE and MMX 10..17, 28..2F, 50..6F,
        // 74..76, 7C..7F, D0..FE, cmovcc 40..4F, setcc 90..9F, bit tests and shifts, movzx/movsx,
        // cmpxchg, xadd, the 0F AE and 0F C7 groups.
        return with_modrm(code, pos, p, 0);
    }
}

// One-byte opcodes; `pos` indexes the opcode byte.
Instruction decode_one_byte(std::span<const uint8_t> code, uint32_t pos, const Prefixes& p) {
    const uint8_t op = code[pos++];
    const uint32_t imm_z = p.operand_size ? 2 : 4;

    if (op == 0x0F) return decode_two_byte(code, pos, p);
    if (op < 0x40) {
        // add/or/adc/sbb/and/sub/xor/cmp in their six forms; in the other two slots of each row
        // push/pop of a segment register and the BCD adjustments (the prefixes never get here).
        switch (op & 7) {
        case 0:
        case 1:
        case 2:
        case 3: return with_modrm(code, pos, p, 0);
        case 4: return plain(pos + 1);
        case 5: return plain(pos + imm_z);
        default: return plain(pos);
        }
    }
    if (op <= 0x61) return plain(pos);  // inc/dec/push/pop reg, pusha, popa
    if (op >= 0x70 && op <= 0x7F) {
        return branch(code, p, pos + 1, BranchKind::jcc, BranchWidth::rel8, op & 0x0F);
    }
    if (op >= 0xE0 && op <= 0xE3) {  // loopne, loope, loop, jecxz (jcxz with 67)
        return branch(code, p, pos + 1, BranchKind::loop, BranchWidth::rel8, 0);
    }
    if (op >= 0x84 && op <= 0x8B) return with_modrm(code, pos, p, 0);
    if (op >= 0x90 && op <= 0x99) return plain(pos);  // nop, xchg eax/reg, cwde, cdq
    if (op >= 0x9B && op <= 0x9F) return plain(pos);  // fwait, pushf, popf, sahf, lahf
    if (op >= 0xA0 && op <= 0xA3) return plain(pos + (p.address_size ? 2 : 4));       // moffs
    if ((op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF)) return plain(pos);  // string ops
    if (op >= 0xB0 && op <= 0xB7) return plain(pos + 1);
    if (op >= 0xB8 && op <= 0xBF) return plain(pos + imm_z);
    if (op >= 0xD8 && op <= 0xDF) return with_modrm(code, pos, p, 0);  // x87
    if (op >= 0xE4 && op <= 0xE7) return plain(pos + 1);               // in/out imm8
    if (op >= 0xEC && op <= 0xEF) return plain(pos);                   // in/out dx
    if (op >= 0xF8 && op <= 0xFD) return plain(pos);                   // clc..std

    switch (op) {
    case 0x62:  // bound; the register form is EVEX
    case 0xC4:  // les; VEX
    case 0xC5:  // lds; VEX
        return with_memory_modrm(code, pos, p);
    case 0x63: return with_modrm(code, pos, p, 0);  // arpl
    case 0x68: return plain(pos + imm_z);
    case 0x69: return with_modrm(code, pos, p, imm_z);
    case 0x6A: return plain(pos + 1);
    case 0x6B: return with_modrm(code, pos, p, 1);
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F: return plain(pos);  // ins/outs
    case 0x80:
    case 0x82:
    case 0x83: return with_modrm(code, pos, p, 1);
    case 0x81: return with_modrm(code, pos, p, imm_z);
    case 0x8C:
    case 0x8E:  // mov to or from a segment register: six of them
        if (modrm_reg(code, pos) >= 6) return {};
        return with_modrm(code, pos, p, 0);
    case 0x8D: return with_memory_modrm(code, pos, p);  // lea
    case 0x8F:                                          // pop r/m is /0 only (others are XOP)
        if (modrm_reg(code, pos) != 0) return {};
        return with_modrm(code, pos, p, 0);
    case 0x9A: {  // call far ptr16:32: like an indirect call, it pushes where it came from
        Instruction insn = plain(pos + imm_z + 2);
        insn.is_indirect_call = true;
        return insn;
    }
    case 0xA8: return plain(pos + 1);
    case 0xA9: return plain(pos + imm_z);
    case 0xC0:
    case 0xC1: return with_modrm(code, pos, p, 1);  // shifts by imm8
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3: return with_modrm(code, pos, p, 0);  // shifts by 1 or cl
    case 0xC2:
    case 0xCA: return ret(pos + 2);
    case 0xC3:
    case 0xCB:
    case 0xCF: return ret(pos);  // ret, retf, iret
    case 0xC6:
    case 0xC7:  // mov r/m, imm is /0 only (other reg values are xabort/xbegin)
        if (modrm_reg(code, pos) != 0) return {};
        return with_modrm(code, pos, p, op == 0xC6 ? 1 : imm_z);
    case 0xC8: return plain(pos + 3);  // enter imm16, imm8
    case 0xC9:
    case 0xCE:
    case 0xD7:
    case 0xF1:
    case 0xF5: return plain(pos);  // leave, into, xlat, int1, cmc
    case 0xCC:
    case 0xF4: return stop(pos);  // int3, hlt
    case 0xCD:
    case 0xD4:
    case 0xD5: return plain(pos + 1);  // int imm8, aam, aad
    case 0xE8:
    case 0xE9:
        return branch(code, p, pos + 4, op == 0xE8 ? BranchKind::call : BranchKind::jmp,
                      BranchWidth::rel32, 0);
    case 0xEA: return stop(pos + imm_z + 2);  // jmp far ptr16:32
    case 0xEB: return branch(code, p, pos + 1, BranchKind::jmp, BranchWidth::rel8, 0);
    case 0xF6:
    case 0xF7: {  // test r/m, imm is /0 and /1; not/neg/mul/imul/div/idiv take no immediate
        const uint8_t reg = modrm_reg(code, pos);
        const uint32_t imm = reg > 1 ? 0 : (op == 0xF6 ? 1 : imm_z);
        return with_modrm(code, pos, p, imm);
    }
    case 0xFE:  // inc/dec r/m8
        if (modrm_reg(code, pos) > 1) return {};
        return with_modrm(code, pos, p, 0);
    case 0xFF: {  // inc, dec, call, call far, jmp, jmp far, push
        const uint8_t reg = modrm_reg(code, pos);
        if (reg >= 7) return {};
        if ((reg == 3 || reg == 5) && modrm_is_register(code, pos)) return {};
        Instruction insn = with_modrm(code, pos, p, 0);
        insn.is_indirect_jump = insn.known() && (reg == 4 || reg == 5);
        insn.is_indirect_call = insn.known() && (reg == 2 || reg == 3);
        return insn;
    }
    default: return {};  // D6 (salc) is not defined
    }
}

}  // namespace

Instruction decode_instruction(std::span<const uint8_t> code) {
    Prefixes p;
    for (; p.count < code.size() && p.count < k_max_instruction_length; ++p.count) {
        const uint8_t b = code[p.count];
        if (b == 0x66) {
            p.operand_size = true;
        } else if (b == 0x67) {
            p.address_size = true;
        } else if (b == 0xF2) {
            p.repeat_ne = true;
        } else if (b == 0xF3) {
            p.repeat = true;
        } else if (b != 0xF0 && !is_segment_prefix(b)) {
            break;
        }
    }
    if (p.count >= code.size() || p.count >= k_max_instruction_length) return {};
    Instruction insn = finish(code, decode_one_byte(code, p.count, p));
    insn.prefix_count = static_cast<uint8_t>(insn.known() ? p.count : 0);
    return insn;
}

uint32_t decode_length(std::span<const uint8_t> code) { return decode_instruction(code).length; }

}  // namespace hook

#include "platform/detours/trampoline.h"

#include "platform/detours/x86_decoder.h"

namespace hook {
namespace {

// Little-endian store of a 32-bit value.
void put_u32(uint8_t* out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// One decoded instruction of the prologue and where it sits in the target.
struct Step {
    Instruction insn;
    uint32_t offset = 0;
};

// Bytes a copied instruction takes in the trampoline: relative branches all become rel32 forms,
// a call becomes a push of its return address and a jump, and a loop (rel8 only) keeps its own
// bytes but jumps over a short jmp to a jmp rel32: loop taken; jmp not_taken; taken: jmp dest.
uint32_t emitted_size(const Instruction& insn) {
    switch (insn.branch) {
    case BranchKind::loop: return insn.length + 2 + 5;
    case BranchKind::jcc: return 6;
    case BranchKind::jmp: return 5;
    case BranchKind::call: return 10;
    case BranchKind::none: break;
    }
    return insn.length;
}

// Writes a relative branch at out[0] (trampoline address `at`) that lands on `destination`; a
// call pushes `return_address` and jumps.
uint32_t emit_branch(const Instruction& insn, std::span<const uint8_t> original, uint32_t at,
                     uint32_t destination, uint32_t return_address, uint8_t* out) {
    uint32_t opcode_size = 1;
    if (insn.branch == BranchKind::loop) {
        // The prefixes (67 picks cx) and the opcode, then a rel8 of 2 over the jmp that follows.
        const uint32_t head = insn.length - 1;
        for (uint32_t b = 0; b < head; ++b) out[b] = original[b];
        out[head] = 0x02;
        out[head + 1] = 0xEB;
        out[head + 2] = 0x05;
        out[head + 3] = 0xE9;
        put_u32(out + head + 4, destination - (at + head + 8));
        return head + 8;
    }
    if (insn.branch == BranchKind::jcc) {
        out[0] = 0x0F;
        out[1] = static_cast<uint8_t>(0x80 | insn.condition);
        opcode_size = 2;
    } else if (insn.branch == BranchKind::call) {
        out[0] = 0x68;  // push imm32
        put_u32(out + 1, return_address);
        out[5] = 0xE9;
        put_u32(out + 6, destination - (at + 10));
        return 10;
    } else {
        out[0] = 0xE9;
    }
    const uint32_t size = opcode_size + 4;
    put_u32(out + opcode_size, destination - (at + size));
    return size;
}

}  // namespace

std::array<uint8_t, k_patch_size> encode_jmp_rel32(uint32_t from, uint32_t to) {
    std::array<uint8_t, k_patch_size> jmp{0xE9};
    put_u32(jmp.data() + 1, to - (from + k_patch_size));
    return jmp;
}

TrampolineError build_trampoline(std::span<const uint8_t> target_code, uint32_t target_address,
                                 uint32_t trampoline_address, Trampoline& out) {
    out = Trampoline{};

    // First pass: find whole instructions that cover the patch and decide whether they move.
    std::array<Step, k_patch_size> steps{};
    uint32_t count = 0;
    uint32_t copied = 0;
    while (copied < k_patch_size) {
        const Instruction insn = decode_instruction(target_code.subspan(copied));
        if (!insn.known()) return TrampolineError::unknown_instruction;
        if (insn.is_indirect_call) return TrampolineError::indirect_call;
        steps[count++] = Step{insn, copied};
        copied += insn.length;
        // Past a ret or jmp the bytes may belong to another function; the patch would break it.
        if (insn.ends_flow() && copied < k_patch_size) return TrampolineError::flow_ends_early;
    }
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Step& s = steps[i];
        if (s.insn.is_relative_branch()) {
            // Offset of the destination from the target's entry, modulo 2^32 like the address.
            const uint32_t landing = s.offset + static_cast<uint32_t>(s.insn.target_offset);
            if (landing < copied) return TrampolineError::branch_into_copied;
        }
        total += emitted_size(s.insn);
    }
    // Cannot trigger with 15-byte instructions (see k_trampoline_capacity); guards `code` anyway.
    if (total + k_patch_size > k_trampoline_capacity) return TrampolineError::unknown_instruction;

    // Second pass: emit.
    Trampoline t;
    for (uint32_t i = 0; i < count; ++i) {
        const Step& s = steps[i];
        uint8_t* dst = t.code.data() + t.size;
        t.moved_from[i] = static_cast<uint8_t>(s.offset);
        t.moved_to[i] = static_cast<uint8_t>(t.size);
        if (s.insn.is_relative_branch()) {
            const uint32_t destination =
                target_address + s.offset + static_cast<uint32_t>(s.insn.target_offset);
            const uint32_t next = target_address + s.offset + s.insn.length;
            t.size += emit_branch(s.insn, target_code.subspan(s.offset),
                                  trampoline_address + t.size, destination, next, dst);
        } else {
            for (uint32_t b = 0; b < s.insn.length; ++b) dst[b] = target_code[s.offset + b];
            t.size += s.insn.length;
        }
    }
    const auto back = encode_jmp_rel32(trampoline_address + t.size, target_address + copied);
    for (uint8_t b : back) t.code[t.size++] = b;
    t.copied_length = copied;
    t.moved_count = count;
    out = t;
    return TrampolineError::none;
}

}  // namespace hook

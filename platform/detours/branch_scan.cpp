#include "platform/detours/branch_scan.h"

#include <bitset>

#include "platform/detours/x86_decoder.h"

namespace hook {

bool branches_into_patch(std::span<const uint8_t> code, uint32_t patched_length) {
    // Offsets inside the window that a branch seen so far jumps forward to: code goes on there
    // even after a ret or jmp.
    std::bitset<k_scan_window> ahead;
    uint32_t pos = 0;
    while (pos < k_scan_window && pos < code.size()) {
        const Instruction insn = decode_instruction(code.subspan(pos));
        if (!insn.known()) return false;
        if (insn.is_relative_branch()) {
            // Offset of the destination from the entry, modulo 2^32 like the address.
            const uint32_t landing = pos + static_cast<uint32_t>(insn.target_offset);
            const bool recursion = insn.branch == BranchKind::call && landing == 0;
            if (landing < patched_length && !recursion) return true;
            if (insn.branch != BranchKind::call && landing > pos && landing < k_scan_window) {
                ahead.set(landing);
            }
        }
        pos += insn.length;
        if (insn.ends_flow()) {
            while (pos < k_scan_window && !ahead.test(pos)) ++pos;
        }
    }
    return false;
}

}  // namespace hook

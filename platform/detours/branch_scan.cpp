#include "platform/detours/branch_scan.h"

#include <array>
#include <bitset>
#include <span>

#include "platform/detours/x86_decoder.h"

namespace hook {
namespace {

// Bytes read at once along a run of code; a run that goes on past them is read again from there.
constexpr uint32_t k_read_chunk = 256;

// ModRM and SIB of jmp [idx*4 + disp32]: mod 00, reg 4, rm 100; scale 4, base "none".
constexpr uint8_t k_table_jump_modrm = 0x24;

// One instruction of the current run, as far as a jump table's bound check needs it.
struct Seen {
    uint32_t address = 0;
    Instruction insn;
    std::array<uint8_t, k_max_instruction_length> bytes{};
};

uint32_t read_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The register an instruction compares with an immediate (cmp r32, imm), and the immediate.
bool compared_register(const Seen& s, uint8_t& reg, uint32_t& value) {
    const Instruction& i = s.insn;
    if (i.prefix_count != 0) return false;
    const uint8_t op = s.bytes[0];
    if (op == 0x3D && i.length == 5) {  // cmp eax, imm32
        reg = 0;
        value = read_u32(&s.bytes[1]);
        return true;
    }
    if ((op != 0x83 && op != 0x81) || i.modrm_offset != 1) return false;
    const uint8_t modrm = s.bytes[1];
    if ((modrm & 0xF8) != 0xF8) return false;  // mod 11, reg 7 (cmp)
    reg = modrm & 7;
    value =
        op == 0x83 ? static_cast<uint32_t>(static_cast<int8_t>(s.bytes[2])) : read_u32(&s.bytes[2]);
    return true;
}

// The number of table entries that `cmp; ja` (or jae) before a table jump lets through, 0 when
// the two instructions are not such a check of `index`.
uint32_t checked_entries(const Seen& compare, const Seen& jump, uint8_t index) {
    uint8_t reg = 0;
    uint32_t value = 0;
    if (!compared_register(compare, reg, value) || reg != index) return 0;
    const Instruction& j = jump.insn;
    if (j.branch != BranchKind::jcc) return 0;
    uint64_t entries = 0;
    if (j.condition == 0x7) entries = uint64_t{value} + 1;  // ja: 0..value
    if (j.condition == 0x3) entries = value;                // jae: 0..value-1
    return entries <= k_max_table_entries ? static_cast<uint32_t>(entries) : 0;
}

// How many callees one scan looks into to learn whether they return.
constexpr uint32_t k_max_callee_checks = 64;

// The scan's state: which offsets of the window hold decoded instructions, and the landings
// still to follow. The scan of a hooked function looks into the functions it calls: after a call
// of one that never returns (abort(), a stub raising an exception forever) the bytes are not
// part of the flow (they are often the next function). A callee's own scan treats every call as
// returning and notes whether anything in its flow leaves it (ret, a tail call).
class FlowScan {
public:
    FlowScan(CodeMemory& memory, uint32_t target, uint32_t patched_length, bool looks_into_calls)
        : memory_(memory),
          target_(target),
          patched_length_(patched_length),
          looks_into_calls_(looks_into_calls) {}

    // After run() gave `clear`: whether some path of the flow leaves the function.
    bool may_leave() const { return may_leave_; }

    ScanResult run() {
        land(target_);
        for (uint32_t next = 0; next < landing_count_; ++next) {
            const uint32_t start = target_ + landings_[next];
            if (visited_.test(landings_[next])) continue;
            if (const ScanResult r = follow(start); r != ScanResult::clear) return r;
        }
        // A bound check guards its table jump only if nothing jumps in after it.
        for (uint32_t g = 0; g < guarded_count_; ++g) {
            if (landed_.test(guarded_[g])) return ScanResult::unfollowed_jump;
        }
        return ScanResult::clear;
    }

private:
    bool in_patch(uint32_t address) const { return address - target_ < patched_length_; }
    bool in_window(uint32_t address) const { return address - target_ < k_scan_limit; }

    // Whether the function at `callee` certainly never returns: its whole flow was seen and
    // nothing in it leaves. Unknown callees are taken to return.
    bool never_returns(uint32_t callee) {
        for (uint32_t i = 0; i < callee_count_; ++i) {
            if (callees_[i] == callee) return callee_never_returns_[i];
        }
        if (callee_count_ == k_max_callee_checks || callee == target_) return false;
        FlowScan scan(memory_, callee, 0, false);
        const bool result = scan.run() == ScanResult::clear && !scan.may_leave();
        callees_[callee_count_] = callee;
        callee_never_returns_[callee_count_++] = result;
        return result;
    }

    // Queues a place in the window that the flow goes on from, once.
    void land(uint32_t address) {
        const uint32_t offset = address - target_;
        if (landed_.test(offset)) return;
        landed_.set(offset);
        landings_[landing_count_++] = static_cast<uint16_t>(offset);
    }

    // Decodes from `start` until the flow ends there or joins code already decoded.
    ScanResult follow(uint32_t start) {
        std::array<uint8_t, k_read_chunk> buffer{};
        uint32_t base = start;
        size_t readable = memory_.read(base, buffer);
        // The run's last three instructions, newest first: a table jump and its bound check.
        std::array<Seen, 3> recent{};
        for (uint32_t address = start;; address += recent[0].insn.length) {
            if (!in_window(address)) return ScanResult::too_long;
            if (address != start && visited_.test(address - target_)) return ScanResult::clear;
            if (readable == buffer.size() &&
                readable - (address - base) < k_max_instruction_length) {
                base = address;
                readable = memory_.read(base, buffer);
            }
            const uint32_t pos = address - base;
            const std::span<const uint8_t> code(buffer.data() + pos, readable - pos);
            const Instruction insn = decode_instruction(code);
            if (!insn.known()) return ScanResult::unknown_instruction;
            if (!in_window(address + insn.length - 1)) return ScanResult::too_long;
            visited_.set(address - target_);
            recent[2] = recent[1];
            recent[1] = recent[0];
            recent[0].address = address;
            recent[0].insn = insn;
            for (uint32_t b = 0; b < insn.length; ++b) recent[0].bytes[b] = code[b];

            if (insn.is_relative_branch()) {
                const uint32_t landing = address + static_cast<uint32_t>(insn.target_offset);
                if (insn.branch == BranchKind::call) {
                    if (landing != target_ && in_patch(landing)) {
                        return ScanResult::branch_into_patch;
                    }
                    if (looks_into_calls_ && never_returns(landing)) return ScanResult::clear;
                } else if (in_patch(landing)) {
                    return ScanResult::branch_into_patch;
                } else if (in_window(landing)) {
                    land(landing);
                } else if (insn.branch == BranchKind::jmp) {
                    may_leave_ = true;  // a jmp out of the window: a tail call
                } else {
                    return ScanResult::too_long;
                }
            } else if (insn.is_indirect_jump) {
                if (const ScanResult r = follow_indirect(recent); r != ScanResult::clear) return r;
            }
            if (insn.is_return || (insn.is_stop && code[insn.prefix_count] == 0xEA)) {
                may_leave_ = true;  // ret, iret, or jmp far
            }
            if (insn.ends_flow()) return ScanResult::clear;
        }
    }

    // An indirect jump, recent[0]: through a fixed pointer cell, or right after the epilogue
    // gave back the frame (leave, pop ebp), it leaves the function; through a table whose size
    // the bound check right before it fixes, every entry is followed.
    ScanResult follow_indirect(const std::array<Seen, 3>& recent) {
        const Seen& jump = recent[0];
        const Instruction& j = jump.insn;
        if (j.prefix_count != 0 || j.modrm_offset != 1) return ScanResult::unfollowed_jump;
        const uint8_t modrm = jump.bytes[1];
        const Seen& before = recent[1];
        const bool after_epilogue =
            before.insn.length == 1 && (before.bytes[0] == 0xC9 || before.bytes[0] == 0x5D);
        if ((modrm == 0x25 && j.length == 6) || after_epilogue) {
            may_leave_ = true;
            return ScanResult::clear;
        }
        if (modrm != k_table_jump_modrm || j.length != 7) return ScanResult::unfollowed_jump;
        const uint8_t sib = jump.bytes[2];
        const uint8_t index = (sib >> 3) & 7;
        if ((sib >> 6) != 2 || (sib & 7) != 5 || index == 4) return ScanResult::unfollowed_jump;
        const uint32_t entries = checked_entries(recent[2], recent[1], index);
        if (entries == 0 || guarded_count_ + 2 > guarded_.size()) {
            return ScanResult::unfollowed_jump;
        }
        guarded_[guarded_count_++] = static_cast<uint16_t>(recent[1].address - target_);
        guarded_[guarded_count_++] = static_cast<uint16_t>(jump.address - target_);
        const uint32_t table = read_u32(&jump.bytes[3]);
        std::array<uint8_t, 4 * 64> cells{};
        for (uint32_t first = 0; first < entries; first += 64) {
            const uint32_t count = entries - first < 64 ? entries - first : 64;
            const std::span<uint8_t> wanted(cells.data(), 4 * count);
            if (memory_.read(table + 4 * first, wanted) != wanted.size()) {
                return ScanResult::unfollowed_jump;
            }
            for (uint32_t e = 0; e < count; ++e) {
                const uint32_t landing = read_u32(&cells[4 * e]);
                if (in_patch(landing)) return ScanResult::branch_into_patch;
                if (!in_window(landing)) return ScanResult::too_long;
                land(landing);
            }
        }
        return ScanResult::clear;
    }

    CodeMemory& memory_;
    uint32_t target_;
    uint32_t patched_length_;
    std::bitset<k_scan_limit> visited_;              // offsets where a decoded instruction starts
    std::bitset<k_scan_limit> landed_;               // offsets some branch (or the entry) lands on
    std::array<uint16_t, k_scan_limit> landings_{};  // those offsets, in the order found
    uint32_t landing_count_ = 0;
    std::array<uint16_t, 64> guarded_{};  // each followed table's ja and jmp
    uint32_t guarded_count_ = 0;
    bool looks_into_calls_;
    bool may_leave_ = false;
    std::array<uint32_t, k_max_callee_checks> callees_{};           // callees looked into, and what
    std::array<bool, k_max_callee_checks> callee_never_returns_{};  // was found
    uint32_t callee_count_ = 0;
};

}  // namespace

ScanResult scan_flow(CodeMemory& memory, uint32_t target, uint32_t patched_length) {
    FlowScan scan(memory, target, patched_length, true);
    return scan.run();
}

}  // namespace hook

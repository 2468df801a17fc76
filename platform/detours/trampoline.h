// Builds the code that runs a hooked function's displaced first instructions and then resumes it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace hook {

// Size of the `jmp rel32` written over a target's entry.
inline constexpr uint32_t k_patch_size = 5;

// Bytes of a target that may be needed: instructions starting in the first 4 bytes, 15 bytes each.
inline constexpr uint32_t k_prologue_window = k_patch_size - 1 + 15;

// Room for the worst case: two short branches widened to 6 bytes, one 15-byte instruction and
// the jump back (a moved call, 10 bytes, is always the last moved instruction and fits too). Two
// moved loops and a long instruction after them would need more: such a prologue is refused as
// unknown_instruction.
inline constexpr uint32_t k_trampoline_capacity = 32;

// Why a prologue cannot be moved into a trampoline.
enum class TrampolineError : uint8_t {
    none,
    unknown_instruction,  // an opcode the decoder does not know, or bytes ran out
    flow_ends_early,      // ret or unconditional jmp ends before the patch is covered
    branch_into_copied,   // a relative branch lands inside the bytes that get overwritten
    indirect_call,        // call r/m: its callee would see a return address in the trampoline
};

// Displaced code ready to be written at the trampoline address it was built for.
struct Trampoline {
    std::array<uint8_t, k_trampoline_capacity> code{};
    uint32_t size = 0;           // bytes of `code` in use, the jump back included
    uint32_t copied_length = 0;  // bytes of the target it replaces (>= k_patch_size)
    // Each moved instruction: where it starts in the target and where its copy starts here, so
    // that a thread stopped inside the patched bytes can be moved to the same point.
    uint32_t moved_count = 0;
    std::array<uint8_t, k_patch_size> moved_from{};
    std::array<uint8_t, k_patch_size> moved_to{};
};

// Encodes `jmp rel32` placed at `from` that lands on `to`, with 32-bit wrap-around.
std::array<uint8_t, k_patch_size> encode_jmp_rel32(uint32_t from, uint32_t to);

// Copies whole instructions from `target_code` (the bytes at `target_address`) until at least
// k_patch_size bytes are covered, re-targets relative branches for `trampoline_address`, and
// appends a jump back to the first byte not copied. A moved `call rel32` becomes `push <its
// original return address>; jmp <callee>`, so code that reads its own return address (a get-PC
// thunk) sees the same address as before, and the callee returns into the original code right
// after the patch. On failure `out` is left empty (size 0).
TrampolineError build_trampoline(std::span<const uint8_t> target_code, uint32_t target_address,
                                 uint32_t trampoline_address, Trampoline& out);

}  // namespace hook

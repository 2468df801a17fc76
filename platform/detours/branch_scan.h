// Looks along a function's code for branches back into the bytes a patch overwrites.
#pragma once

#include <cstdint>
#include <span>

namespace hook {

// How far past the entry the scan looks: instructions that start in the first 64 bytes.
inline constexpr uint32_t k_scan_window = 64;

// Bytes to read at a target for the scan: the window plus the longest last instruction.
inline constexpr uint32_t k_scan_bytes = k_scan_window + 15 - 1;

// Tells whether a relative jmp or jcc in `code` (the function from its entry) lands in its first
// `patched_length` bytes, or a relative call lands inside them past the entry (a call of the entry
// is recursion, which goes through the hook like any other call). The scan follows the code from
// the entry to its first ret or jmp that no branch seen so far jumps past, and stops at
// k_scan_window bytes or at the first instruction the decoder does not know: beyond that it
// cannot tell code from data.
bool branches_into_patch(std::span<const uint8_t> code, uint32_t patched_length);

}  // namespace hook

// Follows a function's control flow from its entry, looking for branches back into the bytes a
// patch overwrites.
#pragma once

#include <cstdint>

#include "platform/detours/code_memory.h"

namespace hook {

// The window the scan looks at: a function's own code lies in the k_scan_limit bytes from its
// entry. A jmp out of it is a tail call; any other way out makes the scan give up.
inline constexpr uint32_t k_scan_limit = 4096;

// How many entries a jump table may have for the scan to follow each of them.
inline constexpr uint32_t k_max_table_entries = 1024;

// What following a function's flow found.
enum class ScanResult : uint8_t {
    clear,                // the whole flow was seen and nothing in it lands inside the patch
    branch_into_patch,    // a jmp, jcc, loop, call or table entry lands inside the patched bytes
    unknown_instruction,  // the flow reaches bytes the decoder does not know or cannot read
    too_long,             // the flow goes on (or a jcc or table leads) past the window
    unfollowed_jump,      // an indirect jump whose destinations cannot be listed
};

// Follows the code of the function at `target` from its entry: every instruction that can run
// after the entry without a call or return, through every relative jmp, jcc and loop, forward or
// back, and through jump tables guarded by a bound check (cmp idx, n; ja default;
// jmp [idx*4+table]), within the window. A jump through a fixed pointer cell (jmp [address], an
// import thunk) and a jmp out of the window leave the function like a ret does. The flow is `clear`
// only when the scan saw all of it and no branch lands in [target, target + patched_length) —
// except a call of the entry itself, which is recursion and goes through the hook like any other
// call.
ScanResult scan_flow(CodeMemory& memory, uint32_t target, uint32_t patched_length);

}  // namespace hook

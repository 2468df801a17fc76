// Process-wide inline hooks with the Detours transaction interface.
//
//   PVOID real = reinterpret_cast<PVOID>(&target);
//   DetourTransactionBegin();
//   DetourUpdateThread(GetCurrentThread());
//   DetourAttach(&real, reinterpret_cast<PVOID>(&replacement));
//   DetourTransactionCommit();   // calls of target now run replacement; `real` runs target
//
// Every function returns k_no_error (0) or a Windows error code.
//
// The commit installs without a window for other threads: every trampoline is written (and its
// page made read-execute again) and every pointer set to its trampoline before any patch goes in,
// so a call that reaches a detour at once already finds the original code. Then the process's
// other threads are all stopped; one stopped inside the bytes a patch overwrites goes on at the
// same instruction in the trampoline; the patches are written (a jmp that lies in one aligned
// 8-byte block with one 8-byte store, so that even a thread started during the commit sees the
// old entry or the new one whole) and the threads let go. A thread that starts during the commit
// is not stopped. When a thread cannot be stopped or moved, the commit fails with that Windows
// error and changes nothing.
//
// A target is patched only where that is sure to be right; otherwise DetourAttach (and then the
// commit) refuses it, and the target stays as it was:
//   ERROR_INVALID_BLOCK (9)       the function is too small for the 5-byte patch: a ret or jmp
//                                 ends it first (a 3-byte function, a short jump at the entry)
//   ERROR_INVALID_DATA (13)       an instruction among the bytes to move that the decoder does
//                                 not know, or the readable code ends inside them
//   ERROR_NOT_SUPPORTED (50)      an indirect call (call eax, call [mem]) among the bytes to
//                                 move: moved, it would push an address inside the trampoline
//   ERROR_INVALID_PARAMETER (87)  a null or unreadable target, a null detour, a pointer or
//                                 target already in the transaction or overlapping one of it
//   ERROR_INVALID_ADDRESS (487)   a branch may land inside the bytes the patch overwrites, or
//                                 the hook layer cannot tell: it follows the function's whole
//                                 flow from the entry (branch_scan.h) — every jmp, jcc, loop and
//                                 jecxz, forward and back, and the entries of jump tables behind
//                                 a bound check — within 4 KiB of the entry, and refuses when
//                                 something lands in the patched bytes (a call of the entry
//                                 itself is recursion and allowed), or when it cannot see all of
//                                 the flow: an instruction it does not know, flow that goes on
//                                 past 4 KiB, a jcc out of them, or an indirect jump whose
//                                 destinations it cannot list (jmp eax inside the function, a
//                                 table without a bound check). A jmp out of the 4 KiB, a jump
//                                 through a fixed pointer cell (jmp [address]) and an indirect
//                                 jump right after leave or pop ebp are tail calls; after a call
//                                 of a function whose own flow never returns, the bytes are not
//                                 followed.
// What no scan of the function can see: code elsewhere — another function, or a jump table of
// one — that jumps into the target's entry+1..4 (or further into the overwritten bytes, when the
// moved instructions run past the fifth). Such a jump runs into the middle of the patch's jmp.
// Compilers do not emit it (a function is entered at its entry), but hand-written code that
// shares a tail with its neighbour can.
// A moved `call rel32` keeps its return address: it becomes a push of the original one and a
// jump, so the callee returns into the original code after the patch.
#pragma once

#include "platform/detours/code_memory.h"
#include "platform/detours/hook_types.h"

namespace hook {

// Opens the transaction; ERROR_INVALID_OPERATION if one is already open.
LONG DetourTransactionBegin();

// Records a thread of the transaction. The commit stops every other thread of the process
// anyway, listed or not.
LONG DetourUpdateThread(HANDLE thread);

// Queues a hook of the function at *pointer; on commit *pointer becomes its trampoline.
// A failed attach makes the transaction's commit fail with the same code.
LONG DetourAttach(PVOID* pointer, PVOID detour);

// Applies every queued attach, or none of them, and closes the transaction.
LONG DetourTransactionCommit();

// Drops the queued attaches and closes the transaction.
LONG DetourTransactionAbort();

// Makes the Detour* functions work on `memory` (nullptr: this process's own code, which only
// 32-bit Windows builds provide). Refused while a transaction is open.
LONG use_code_memory(CodeMemory* memory);

}  // namespace hook

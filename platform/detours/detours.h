// Process-wide inline hooks with the Detours transaction interface.
//
//   PVOID real = reinterpret_cast<PVOID>(&target);
//   DetourTransactionBegin();
//   DetourUpdateThread(GetCurrentThread());
//   DetourAttach(&real, reinterpret_cast<PVOID>(&replacement));
//   DetourTransactionCommit();   // calls of target now run replacement; `real` runs target
//
// Every function returns k_no_error (0) or a Windows error code. Other threads are not suspended
// while targets are patched.
#pragma once

#include "platform/detours/code_memory.h"
#include "platform/detours/hook_types.h"

namespace hook {

// Opens the transaction; ERROR_INVALID_OPERATION if one is already open.
LONG DetourTransactionBegin();

// Records a thread of the transaction. Threads are not suspended.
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

/*
 * Forwards every call to one process-wide transaction, so begin, attach and commit share state
 * without a handle.
 */
#include "platform/detours/detours.h"

#include "platform/detours/hook_transaction.h"

#ifdef _WIN32
#include "platform/detours/windows_code_memory.h"
#endif

namespace hook {
namespace {

CodeMemory* process_memory() {
#ifdef _WIN32
    static WindowsCodeMemory memory;
    return &memory;
#else
    return nullptr;
#endif
}

HookTransaction& process_transaction() {
    // The memory is built first, as the argument, so at exit it outlives the transaction that was
    // given it.
    static HookTransaction transaction(process_memory());
    return transaction;
}

}  // namespace

LONG DetourTransactionBegin() { return process_transaction().begin(); }

LONG DetourUpdateThread(HANDLE thread) { return process_transaction().update_thread(thread); }

LONG DetourAttach(PVOID* pointer, PVOID detour) {
    return process_transaction().attach(pointer, detour);
}

LONG DetourTransactionCommit() { return process_transaction().commit(); }

LONG DetourTransactionAbort() { return process_transaction().abort(); }

LONG use_code_memory(CodeMemory* memory) {
    // Null selects the process's own memory again, which is itself null off Windows.
    return process_transaction().set_memory(memory != nullptr ? memory : process_memory());
}

}  // namespace hook

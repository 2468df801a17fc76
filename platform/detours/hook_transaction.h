// Platform-neutral bookkeeping behind the Detour* functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/detours/code_memory.h"
#include "platform/detours/hook_types.h"
#include "platform/detours/trampoline.h"
#include "platform/detours/trampoline_pool.h"

namespace hook {

// Reads the code at `target`, builds its trampoline for `trampoline_address` and follows the
// function's flow to make sure the patch is right there; k_no_error or the refusal's code (the
// codes of DetourAttach in detours.h). On a refusal `out` is left empty.
LONG prepare_hook(CodeMemory& memory, uint32_t target, uint32_t trampoline_address,
                  Trampoline& out);

// Queues attaches between begin() and commit() and applies them all or none. One transaction is
// open at a time, owned by the thread that began it; any failed attach makes the commit fail too.
// There is no lock: begin() claims the transaction for its thread with one atomic exchange, and
// only that thread touches the rest until it commits or aborts.
class HookTransaction {
public:
    explicit HookTransaction(CodeMemory* memory) : memory_(memory) {}

    // Switches the memory used by later transactions; refused while one is open.
    LONG set_memory(CodeMemory* memory);

    // Same meanings and error codes as the Detour* functions in detours.h.
    LONG begin();
    LONG update_thread(HANDLE thread);
    LONG attach(PVOID* pointer, PVOID detour);
    LONG commit();
    LONG abort();

private:
    // An attach waiting for commit, already checked to have a relocatable prologue.
    struct PendingAttach {
        PVOID* pointer = nullptr;
        uint32_t target = 0;
        uint32_t detour = 0;
        uint32_t copied_length = 0;
    };

    // Who holds the transaction: no one, the thread that has it open, or set_memory().
    static constexpr uint32_t k_no_owner = 0;
    static constexpr uint32_t k_switching_memory = UINT32_MAX;

    LONG check_caller() const;
    LONG queue_attach(PVOID* pointer, PVOID detour);
    LONG apply_pending();
    void close();

    std::atomic<uint32_t> owner_{k_no_owner};
    CodeMemory* memory_;
    TrampolinePool pool_;  // pages of memory_
    LONG pending_error_ = k_no_error;
    std::vector<PendingAttach> pending_;
    std::vector<HANDLE> threads_;  // recorded only: the commit stops all other threads
};

}  // namespace hook

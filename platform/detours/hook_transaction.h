// Platform-neutral bookkeeping behind the Detour* functions.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/detours/code_memory.h"
#include "platform/detours/hook_types.h"

namespace hook {

// Queues attaches between begin() and commit() and applies them all or none. One transaction is
// open at a time, owned by the thread that began it; any failed attach makes the commit fail too.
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

    LONG check_caller() const;
    LONG queue_attach(PVOID* pointer, PVOID detour);
    LONG apply_pending();
    void close();

    std::mutex mutex_;
    CodeMemory* memory_;
    bool open_ = false;
    std::thread::id owner_;
    LONG pending_error_ = k_no_error;
    std::vector<PendingAttach> pending_;
    std::vector<HANDLE> threads_;  // recorded only: other threads are not suspended
};

}  // namespace hook

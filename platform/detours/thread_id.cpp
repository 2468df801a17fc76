/*
 * Chooses at compile time between the system's thread id and a counter value cached per thread.
 */
#include "platform/detours/thread_id.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <atomic>
#endif

namespace hook {

#ifdef _WIN32

uint32_t current_thread_id() { return GetCurrentThreadId(); }

#else

uint32_t current_thread_id() {
    static std::atomic<uint32_t> next{1};
    // Relaxed order suffices: only distinct values matter.
    thread_local const uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}

#endif

}  // namespace hook

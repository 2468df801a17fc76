// The calling thread's identity, as the hook transaction compares it.
#pragma once

#include <cstdint>

namespace hook {

// A number that no other live thread of the process has, never 0 or UINT32_MAX: the Windows
// thread id on Windows, elsewhere a number given to each thread on its first call.
uint32_t current_thread_id();

}  // namespace hook

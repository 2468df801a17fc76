/*
 * Holds the single tap pointer that the host memory accessors test.
 */
#include "host/host_tap.h"

namespace phys {

const HostMemoryTap* g_host_memory_tap = nullptr;

}  // namespace phys

// ODE's allocations through handlers of ours: memory that runs out inside ODE throws std::bad_alloc
// to the command boundary ("no memory") instead of handing ODE a null pointer to write through.
#pragma once

#include <cstdint>

namespace phys {

// Installs the handlers; done before every dInitODE2.
void install_ode_allocator();

// A test hook: from now on, the allocation after `count` further ODE allocations fails, and so does
// every one after it. A negative count lets every allocation succeed again (the default).
void fail_ode_allocations_after(int64_t count);

}  // namespace phys

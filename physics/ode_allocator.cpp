/*
 * Backs ODE's memory with malloc, realloc and free, throwing std::bad_alloc on failure; a global
 * countdown, which runs only while a CountedAllocations lives, can force that failure.
 */
#include "physics/ode_allocator.h"

#include <cstdlib>
#include <new>

#include "physics/ode_types.h"

namespace phys {
namespace {

int64_t g_allocations_left = -1;  // negative: no failure planned
FailureMode g_mode = FailureMode::from_then_on;
bool g_failed = false;
int g_command_depth = 0;

void* ode_alloc(dsizeint size) {
  // malloc(0) may return null, which would pass for exhaustion, so a zero size asks for one byte.
  void* memory = allocation_fails_now() ? nullptr : std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* ode_realloc(void* memory, dsizeint, dsizeint new_size) {
  void* moved = allocation_fails_now() ? nullptr : std::realloc(memory, new_size);
  if (!moved && new_size != 0) throw std::bad_alloc();  // the old block stays ODE's
  return moved;
}

void ode_free(void* memory, dsizeint) { std::free(memory); }

}  // namespace

void install_ode_allocator() {
  dSetAllocHandler(ode_alloc);
  dSetReallocHandler(ode_realloc);
  dSetFreeHandler(ode_free);
}

void fail_allocations_after(int64_t count, FailureMode mode) {
  g_allocations_left = count;
  g_mode = mode;
  g_failed = false;
}

bool planned_failure_happened() { return g_failed; }

bool allocation_fails_now() {
  if (g_allocations_left < 0 || g_command_depth == 0) return false;
  // A count of 2 passes two requests and fails the third; from_then_on leaves it at 0, so later
  // ones fail too.
  if (g_allocations_left > 0) {
    --g_allocations_left;
    return false;
  }
  g_failed = true;
  if (g_mode == FailureMode::once) g_allocations_left = -1;
  return true;
}

// A depth, not a flag: the end of a nested command leaves the outer one counting.
CountedAllocations::CountedAllocations() { ++g_command_depth; }
CountedAllocations::~CountedAllocations() { --g_command_depth; }

}  // namespace phys

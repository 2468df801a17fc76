#include "physics/ode_allocator.h"

#include <cstdlib>
#include <new>

#include "physics/ode_types.h"

namespace phys {
namespace {

int64_t g_allocations_left = -1;  // negative: no failure planned

// Counts one allocation against the planned failure; true when this one is to fail.
bool planned_failure() {
  if (g_allocations_left < 0) return false;
  if (g_allocations_left == 0) return true;
  --g_allocations_left;
  return false;
}

void* ode_alloc(dsizeint size) {
  void* memory = planned_failure() ? nullptr : std::malloc(size ? size : 1);
  if (!memory) throw std::bad_alloc();
  return memory;
}

void* ode_realloc(void* memory, dsizeint, dsizeint new_size) {
  void* moved = planned_failure() ? nullptr : std::realloc(memory, new_size);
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

void fail_ode_allocations_after(int64_t count) { g_allocations_left = count; }

}  // namespace phys

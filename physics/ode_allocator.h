// ODE's allocations through handlers of ours: memory that runs out inside ODE throws std::bad_alloc
// to the command boundary ("no memory") instead of handing ODE a null pointer to write through.
// Beside them, the hooks by which tests fail allocations in turn, the way SQLite's tests do.
#pragma once

#include <cstdint>

namespace phys {

// Installs the handlers; done before every dInitODE2.
void install_ode_allocator();

// How a planned allocation failure goes on after the first failing allocation.
enum class FailureMode : uint8_t {
  once,          // the one allocation fails, those after it succeed
  from_then_on,  // it fails, and so does every one after it
};

// A test hook: the allocation after `count` further counted allocations fails. Counted are the
// allocations made while a command runs: ODE's, through the handlers, and those of any other
// allocator that asks allocation_fails_now() (a test program's operator new). A negative count
// lets every allocation succeed again (the default).
void fail_allocations_after(int64_t count, FailureMode mode);
inline void fail_ode_allocations_after(int64_t count) {
  fail_allocations_after(count, FailureMode::from_then_on);
}
// Whether a planned failure has failed an allocation since it was planned.
bool planned_failure_happened();
// Counts one allocation that is about to be made; true when it is to fail.
bool allocation_fails_now();

// Marks the time a command runs, in which allocations are counted (commands nest in callbacks).
class CountedAllocations {
 public:
  CountedAllocations();
  ~CountedAllocations();
  CountedAllocations(const CountedAllocations&) = delete;
  CountedAllocations& operator=(const CountedAllocations&) = delete;
};

}  // namespace phys

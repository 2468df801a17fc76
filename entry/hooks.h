// The two functions that replace the hooked host functions, and the plug-in instance they serve.
#pragma once

#include <cstdint>

#include "host/host_api.h"

namespace phys {

struct PhysicsContext;

// The instance behind the hooks: the Windows plug-in's one context, or a test's or tool's own.
// Setting one also forgets which thread the hooks served.
PhysicsContext* active_context();
void set_active_context(PhysicsContext* ctx);

// Replaces host_string_native: "phys: " texts go to the dispatcher, all others to the host. The
// plug-in serves one thread, the first that sends it a command; a command from any other thread
// gets "wrong thread" and changes nothing.
HostHandle PHYS_HOST_STACK_CALL hook_string_native(HostHandle string);

// Replaces host_second_native and only passes its calls through.
uint32_t PHYS_HOST_STACK_CALL hook_second_native(uint32_t value);

// Prints the load banner.
void print_banner();

}  // namespace phys

#include "host/hooks.h"

#include <cstring>
#include <string_view>

#include "command/dispatch.h"
#include "physics/diagnostics.h"
#include "physics/physics_context.h"

namespace phys {
namespace {

PhysicsContext* g_context = nullptr;

constexpr char k_prefix[] = "phys: ";
constexpr size_t k_prefix_length = sizeof k_prefix - 1;

}  // namespace

PhysicsContext* active_context() { return g_context; }
void set_active_context(PhysicsContext* ctx) { g_context = ctx; }

HostHandle PHYS_HOST_STACK_CALL hook_string_native(HostHandle string) {
  PhysicsContext* ctx = g_context;
  const char* text = host_text_of(ctx->host, string);
  if (std::strncmp(text, k_prefix, k_prefix_length) != 0) {
    return ctx->host.string_native_trampoline(string);
  }
  try {
    return dispatch_command(*ctx, std::string_view(text + k_prefix_length));
  } catch (...) {
    // The dispatcher turns every failure of a command into a reply; this only guards the host's
    // own conversion, so that nothing ever unwinds into the game.
    return 0;
  }
}

uint32_t PHYS_HOST_STACK_CALL hook_second_native(uint32_t value) {
  return g_context->host.second_native_trampoline(value);
}

void print_banner() { diagnostic("Physics: %s\n", "concept-150924"); }

}  // namespace phys

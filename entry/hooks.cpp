#include "entry/hooks.h"

#include <cstring>
#include <string_view>

#include "command/dispatch.h"
#include "host/float_control.h"
#include "physics/physics_context.h"
#include "protocol/reply_words.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

PhysicsContext* g_context = nullptr;

constexpr char k_prefix[] = "phys: ";
constexpr size_t k_prefix_length = sizeof k_prefix - 1;

}  // namespace

PhysicsContext* active_context() { return g_context; }
void set_active_context(PhysicsContext* ctx) { g_context = ctx; }

// Nothing may unwind out of a hook into the game: an exception cannot cross the host's frames
// (on Windows each module has its own unwinder). The dispatcher turns every failure of a command
// into a reply; these guards catch what the host's own functions might still throw.
HostHandle PHYS_HOST_STACK_CALL hook_string_native(HostHandle string) {
  try {
    PhysicsContext* ctx = g_context;
    const char* text = host_text_of(ctx->host, string);
    if (std::strncmp(text, k_prefix, k_prefix_length) != 0) {
      return ctx->host.string_native_trampoline(string);
    }
    // Commands compute in the plug-in's floating-point state; the host's comes back with the reply.
    PluginFloatScope float_scope;
    return dispatch_command(*ctx, std::string_view(text + k_prefix_length));
  } catch (...) {
    return 0;
  }
}

uint32_t PHYS_HOST_STACK_CALL hook_second_native(uint32_t value) {
  try {
    return g_context->host.second_native_trampoline(value);
  } catch (...) {
    return 0;
  }
}

void print_banner() { diagnostic("Physics: %s\n", k_version); }

}  // namespace phys

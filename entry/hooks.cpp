#include "entry/hooks.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include "command/dispatch.h"
#include "host/float_control.h"
#include "physics/context_parts.h"
#include "protocol/reply_words.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

PhysicsContext* g_context = nullptr;

// The thread the plug-in serves, as this_thread() numbers it: the first that sends it a command
// (0 until then).
std::atomic<uint32_t> g_served_thread{0};

// A number for the calling thread that no other thread of the process has, never 0.
uint32_t this_thread() {
  static std::atomic<uint32_t> next{1};
  thread_local const uint32_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

// The game's own string operations as they were when the context was set, before a journal
// wrapped them: a thread the plug-in does not serve reads and answers through these, so that it
// never writes into the served thread's journal.
HostStringToText g_own_string_to_text = nullptr;
HostTextToString g_own_text_to_string = nullptr;

constexpr char k_prefix[] = "phys: ";
constexpr size_t k_prefix_length = sizeof k_prefix - 1;

}  // namespace

PhysicsContext* active_context() { return g_context; }
void set_active_context(PhysicsContext* ctx) {
  g_context = ctx;
  g_served_thread.store(0, std::memory_order_release);
  g_own_string_to_text = ctx ? context_host(*ctx).host_string_to_text : nullptr;
  g_own_text_to_string = ctx ? context_host(*ctx).host_text_to_string : nullptr;
}

// Nothing may unwind out of a hook into the game: an exception cannot cross the host's frames
// (on Windows each module has its own unwinder). The dispatcher turns every failure of a command
// into a reply; these guards catch what the host's own functions might still throw.
HostHandle PHYS_HOST_STACK_CALL hook_string_native(HostHandle string) {
  try {
    PhysicsContext* ctx = g_context;
    const HostApi& host = context_host(*ctx);
    const uint32_t self = this_thread();
    uint32_t served = g_served_thread.load(std::memory_order_acquire);
    if (served != self) {
      // Not the served thread (or none is served yet): its text is read through the game's own
      // operation, and a command of it becomes the served thread's only when no other is.
      const char* text = string == 0 ? nullptr : g_own_string_to_text(string);
      if (!text || std::strncmp(text, k_prefix, k_prefix_length) != 0) {
        return host.string_native_trampoline(string);
      }
      if (served != 0 ||
          !g_served_thread.compare_exchange_strong(served, self, std::memory_order_acq_rel)) {
        return g_own_text_to_string(k_reply_wrong_thread);  // touches nothing
      }
    }
    const char* text = host_text_of(host, string);
    if (std::strncmp(text, k_prefix, k_prefix_length) != 0) {
      return host.string_native_trampoline(string);
    }
    // Commands compute in the plug-in's floating-point state; the host's comes back with the reply.
    PluginFloatScope float_scope;
    return dispatch_command(*ctx, std::string_view(text + k_prefix_length));
  } catch (...) {
    flush_diagnostics();
    return 0;
  }
}

uint32_t PHYS_HOST_STACK_CALL hook_second_native(uint32_t value) {
  try {
    return context_host(*g_context).second_native_trampoline(value);
  } catch (...) {
    return 0;
  }
}

void print_banner() { diagnostic("Physics: %s\n", k_version); }

}  // namespace phys

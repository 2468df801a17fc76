#include "entry/attach_plugin.h"

#include "entry/hooks.h"
#include "entry/journal.h"
#include "host/float_control.h"
#include "physics/context_parts.h"
#include "text/diagnostics.h"

namespace phys {

void attach_plugin(PhysicsContext& ctx, InstallHook install, void* user) {
  set_active_context(&ctx);
  g_before_host_call = flush_diagnostics;
  print_banner();
  HostApi& host = context_host(ctx);
  if (host.base == 0) {
    // Every host address would be an offset from 0: leave the process as it is.
    diagnostic("[PHYSICS] Game.dll is not loaded: no hooks installed\n");
    flush_diagnostics();
    return;
  }
  // Before the hooks, so that the first command the game sends is journaled too.
  start_journal_from_environment(host);
  install(user, HookedFunction::string_native,
          reinterpret_cast<void**>(&host.string_native_trampoline),
          reinterpret_cast<void*>(&hook_string_native));
  install(user, HookedFunction::second_native,
          reinterpret_cast<void**>(&host.second_native_trampoline),
          reinterpret_cast<void*>(&hook_second_native));
  flush_diagnostics();
}

}  // namespace phys

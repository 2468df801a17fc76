#include "command/dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "command/argument_kinds.h"
#include "command/command_table.h"
#include "host/float_control.h"
#include "physics/context_parts.h"
#include "physics/memory_account.h"
#include "physics/object_caps.h"
#include "physics/ode_allocator.h"
#include "physics/world.h"
#include "protocol/command_call.h"
#include "protocol/reply_words.h"

namespace phys {
namespace {

// Hands the reply to the host as a host string, the host's floating-point state given back
// before that last call into the host.
HostHandle reply_to_host(PhysicsContext& ctx, const char* reply) {
  PluginFloatScope::end_innermost();
  return context_host(ctx).host_text_to_string(reply);
}

// Whether the value of token i is one the world can take. A real is kept in the call, so the
// handler does not read it again.
bool argument_ok(ArgKind kind, CommandCall& call, size_t i) {
  const ArgKindRow& row = argument_kind(kind);
  return row.range == ArgRange::any || accepts(row, call.keep_real(i));
}

// The checks every table command passes before its handler runs. Returns the refusal, or null.
const char* refusal(const CommandSpec& spec, CommandCall& call) {
  const ContextParts ctx = parts_of(call.ctx);
  if (spec.needs_world && ctx.world == nullptr) return k_reply_no_world;
  if (spec.needs_world && ctx.broken) return k_reply_ode_failed;
  if (spec.in_pass == InPass::refuse && ctx.collide_pass_depth > 0) return k_reply_busy;
  for (size_t i = 0; i < spec.arg_count; ++i) {
    if (!argument_ok(spec.args[i].kind, call, i + 1)) return k_reply_bad_value;
  }
  if (object_cap_reached(call.ctx, spec.makes)) return k_reply_no_memory;
  if (!account_has_room(call.ctx, object_cost(spec.makes))) return k_reply_no_memory;
  return nullptr;
}

const char* run_init(PhysicsContext& ctx) {
  if (parts_of(ctx).collide_pass_depth > 0) return k_reply_busy;
  return init_world(ctx) ? k_reply_ok : k_reply_ode_failed;
}

// Turns anything thrown inside a command into its reply word, so nothing unwinds into the host.
template <typename Run>
const char* guarded(PhysicsContext& ctx, Run&& run) {
  try {
    CountedAllocations counted;
    return run();
  } catch (const OdeFailure&) {
    parts_of(ctx).broken = true;
    return k_reply_ode_failed;
  } catch (const std::bad_alloc&) {
    return k_reply_no_memory;
  } catch (...) {
    return k_reply_ode_failed;
  }
}

}  // namespace

HostHandle dispatch_command(PhysicsContext& ctx, std::string_view text) {
  const char* reply;
  if (text == "ver") {
    reply = k_version;
  } else if (text == "init") {
    reply = guarded(ctx, [&] { return run_init(ctx); });
  } else if (const CommandSpec* spec = find_command(text)) {
    return execute_command(ctx, text, spec->id);
  } else {
    reply = k_reply_null;
  }
  return reply_to_host(ctx, reply);
}

HostHandle execute_command(PhysicsContext& ctx, std::string_view text, CommandId id) {
  const CommandSpec& spec = command_spec(id);
  CommandCall call(ctx, text);
  const char* reply = guarded(ctx, [&]() -> const char* {
    if (const char* word = refusal(spec, call)) return word;
    spec.handler(call);
    return call.reply_text();
  });
#ifdef PHYS_CHECK_REPLIES
  // A reply outside its row's form is a fault of ours: the row and docs/commands.md would lie.
  if (!reply_fits(spec.reply, spec.all_words(), reply)) {
    std::fprintf(stderr, "reply \"%s\" to \"%.*s\" is outside the form of its table row\n", reply,
                 static_cast<int>(std::min<size_t>(text.size(), 80)), text.data());
    std::abort();
  }
#endif
  return reply_to_host(ctx, reply);
}

}  // namespace phys

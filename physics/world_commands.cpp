/*
 * Runs update_world on the call's context with argument 1.
 */
#include "physics/world_commands.h"

#include "physics/world.h"

namespace phys {

void handle_update(CommandCall& call) { update_world(call.ctx, call.real_arg(1)); }

}  // namespace phys

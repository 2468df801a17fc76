/*
 * The world steps first, so units and bones take this step's poses.
 */
#include "binding/update_command.h"

#include "binding/sync_bound_bodies.h"
#include "physics/world.h"

namespace phys {

void handle_update(CommandCall& call) {
  step_world(call.ctx, call.real_arg(1));
  sync_bound_bodies(call.ctx);
}

}  // namespace phys

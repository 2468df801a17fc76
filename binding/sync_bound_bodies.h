// Moving bound units and bones after every world step.
#pragma once

#include "physics/physics_context.h"

namespace phys {

// Runs once per "update", after the contact group is emptied.
void sync_bound_bodies(PhysicsContext& ctx);

}  // namespace phys

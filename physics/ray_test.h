// Testing rays against the world, and the ignore list every ray test passes through.
#pragma once

#include "physics/physics_context.h"

namespace phys {

// Drops a geom that is about to be destroyed from the ignore list and from the ray under test.
void ray_forget_geom(PhysicsContext& ctx, dGeomID geom);

}  // namespace phys

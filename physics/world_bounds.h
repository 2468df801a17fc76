// Keeping bodies inside the world bound. A body that has left it (it fell off the map, or its state
// is no longer finite) is disabled together with its geoms before the collide pass, so that ODE's
// hash space never sees coordinates it cannot place in its grid; it stays queryable, and placing it
// back inside the bound enables it again.
#pragma once

#include "physics/physics_context.h"

namespace phys {

// Whether the body's position is finite and within k_world_bound and its orientation finite.
bool body_in_bound(dBodyID body);

// Disables every body of the space that has left the bound, with all its geoms; prints one line
// for each body as it is disabled.
void disable_bodies_out_of_bound(PhysicsContext& ctx);

// After a body was placed: enables it and its geoms again when it is back inside the bound.
void enable_if_back_in_bound(dBodyID body);

}  // namespace phys

// Keeping the world finite and inside its bound. A body that has left the bound (it fell off the
// map) is disabled together with its geoms before the collide pass, so that ODE's hash space never
// sees coordinates it cannot place in its grid; a body whose state is no longer finite (a step
// that ODE could not solve) gets its last finite position back, at rest, and is disabled the same
// way. Such a body stays queryable, and placing it back inside the bound enables it again.
#pragma once

#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// Whether the body's position is finite and within k_world_bound and its orientation finite.
bool body_in_bound(dBodyID body);

// Over every body of the world: puts back each body whose state is not finite and disables it,
// disables each body that has left the bound, each with all its geoms and one line as it is
// disabled, and keeps the last finite position of every other body; then disables each geom
// without a body that lies beyond the bound. Run before every collide pass.
void disable_bodies_out_of_bound(PhysicsContext& ctx);

// The bodies' part of the above alone, for after a step, over the bodies it stepped (the enabled
// ones): a step moves no geom without a body and no disabled body.
void disable_bodies_the_step_moved_out_of_bound(PhysicsContext& ctx);

// After a body was placed: its new position is its last finite one, and a body that the pass above
// had disabled is enabled again, with its geoms, at rest, once it is back inside the bound.
void note_body_placed(PhysicsContext& ctx, dBodyID body);

}  // namespace phys

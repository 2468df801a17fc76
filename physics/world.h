// The world's lifecycle ("init"), its step ("update") and the near callback that turns touching
// pairs into contact joints.
#pragma once

#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// Thrown by ODE's error and debug handlers, so that ODE never exits or aborts the game; the command
// boundary turns it into a reply.
struct OdeFailure {
  int code;
};

// Creates the world, or destroys the previous one and creates a fresh one. False when ODE cannot be
// initialised; the context then has no world.
bool init_world(PhysicsContext& ctx);

// One collide pass and one QuickStep of `step` seconds, with the world-bound checks around them.
// "update" then moves the bound game units and bones (binding/update_command.cpp).
void step_world(PhysicsContext& ctx, float step);

// The ODE near callback of "update"; `data` is the PhysicsContext.
void world_near_callback(void* data, dGeomID o1, dGeomID o2);

}  // namespace phys

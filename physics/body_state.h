// A body's state read out of ODE into plain numbers, for code beside physics that follows bodies
// (the binding layer, traces) without ODE's headers.
#pragma once

#include "physics/ode_handles.h"

namespace phys {

// World position, linear velocity, orientation as ODE's quaternion (w, x, y, z), angular velocity.
struct BodyState {
  float position[3];
  float velocity[3];
  float quaternion[4];
  float angular_velocity[3];
};

BodyState read_body_state(dBodyID body);

// Turns the body back to the identity rotation.
void reset_body_rotation(dBodyID body);

}  // namespace phys

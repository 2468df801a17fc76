/*
 * Copies a body's motion state out of ODE by value, and resets its orientation.
 */
#include "physics/body_state.h"

#include <algorithm>

#include "physics/ode_types.h"

namespace phys {

BodyState read_body_state(dBodyID body) {
  BodyState state;
  const dReal* p = dBodyGetPosition(body);
  const dReal* v = dBodyGetLinearVel(body);
  const dReal* q = dBodyGetQuaternion(body);
  const dReal* w = dBodyGetAngularVel(body);
  // ODE's getters return pointers into the body, so copying keeps the state unchanged when the
  // body later moves.
  std::copy(p, p + 3, state.position);
  std::copy(v, v + 3, state.velocity);
  std::copy(q, q + 4, state.quaternion);
  std::copy(w, w + 3, state.angular_velocity);
  return state;
}

void reset_body_rotation(dBodyID body) {
  dQuaternion identity;
  dQSetIdentity(identity);
  dBodySetQuaternion(body, identity);
}

}  // namespace phys

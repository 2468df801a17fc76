#include "physics/world_bounds.h"

#include <cmath>
#include <iterator>

#include "physics/body_record.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/world_scale.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

bool finite_within(const dReal* values, int count, float bound) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i]) || std::fabs(values[i]) > bound) return false;
  }
  return true;
}

bool all_finite(const dReal* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Position, orientation (`position` and `quaternion`, the body's own) and both velocities. The
// force and torque accumulators are read by the next step only, and add_force keeps their sums
// finite.
bool body_state_finite(dBodyID body, const dReal* position, const dReal* quaternion) {
  return all_finite(position, 3) && all_finite(quaternion, 4) &&
         all_finite(dBodyGetLinearVel(body), 3) && all_finite(dBodyGetAngularVel(body), 3);
}

// A unit quaternion's parts lie in [-1, 1]; a bound of 2 only rules out what is not finite.
bool pose_in_bound(const dReal* position, const dReal* quaternion) {
  return finite_within(position, 3, k_world_bound) && finite_within(quaternion, 4, 2.0f);
}

void set_geoms_enabled(dBodyID body, bool enabled) {
  for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom)) {
    if (enabled)
      dGeomEnable(geom);
    else
      dGeomDisable(geom);
  }
}

void stop_body(dBodyID body) {
  dBodySetLinearVel(body, 0, 0, 0);
  dBodySetAngularVel(body, 0, 0, 0);
  dBodySetForce(body, 0, 0, 0);
  dBodySetTorque(body, 0, 0, 0);
}

// The last finite state ODE's step left: the position kept for this, at rest, the orientation kept
// where it is still finite.
void restore_finite_state(WorldBody& entry) {
  const float* p = entry.last_finite_position;
  dBodySetPosition(entry.body, p[0], p[1], p[2]);
  stop_body(entry.body);
  if (!all_finite(dBodyGetQuaternion(entry.body), 4)) {
    dQuaternion identity;
    dQSetIdentity(identity);
    dBodySetQuaternion(entry.body, identity);
  }
}

// Disables the body and its geoms; the first time since it was last placed inside the bound it is
// marked and reported (a joint may wake a disabled body in the step: it is put back quietly).
template <typename Report>
void park(WorldBody& entry, Report&& report) {
  dBodyDisable(entry.body);
  if (entry.parked) return;
  entry.parked = true;
  set_geoms_enabled(entry.body, false);
  report();
}

void check_body(WorldBody& entry) {
  dBodyID body = entry.body;
  // Read once for every test: the walk goes over every body before and after each step.
  const dReal* p = dBodyGetPosition(body);
  const dReal* q = dBodyGetQuaternion(body);
  if (!body_state_finite(body, p, q)) {
    restore_finite_state(entry);
    park(entry, [&] {
      const float* last = entry.last_finite_position;
      diagnostic("[PHYSICS] body %d lost its finite state and is disabled at %f %f %f\n",
                 body_id(body), last[0], last[1], last[2]);
    });
    return;
  }
  for (int i = 0; i < 3; ++i) entry.last_finite_position[i] = p[i];
  if (pose_in_bound(p, q)) {
    // Woken by a joint while parked, the body stays at rest where it was put.
    if (entry.parked) dBodyDisable(body);
    return;
  }
  park(entry, [&] {
    diagnostic("[PHYSICS] body %d left the world bound at %f %f %f and is disabled\n",
               body_id(body), p[0], p[1], p[2]);
  });
}

// Geoms without a body never move by themselves and every command that places one keeps it inside
// the bound, so this only ever meets a geom placed by other means; it stays out of the pass. Only
// the geoms placed since the last collide pass are read: ODE keeps them at the front of the
// space's list, marked dirty until the pass (the only one that clears them) has placed them; the
// geoms behind them were read before that pass. A walk of every geom took 7 ms a step at
// 150,000 static boxes.
void check_geoms_without_body(PhysicsContext& ctx) {
  dSpaceGeomEntry block[128];
  unsigned states[std::size(block)];
  for (int first = 0;;) {
    int listed = dSpaceListGeoms(ctx.space, first, block, static_cast<int>(std::size(block)));
    if (listed == 0) return;
    dGeomListStates(block, listed, states);
    for (int i = 0; i < listed; ++i) {
      if ((states[i] & dGeomStateDirty) == 0) return;
      const dSpaceGeomEntry& entry = block[i];
      if (entry.body || !entry.enabled) continue;
      if (finite_within(dGeomGetPosition(entry.geom), 3, k_world_bound)) continue;
      dGeomDisable(entry.geom);
      diagnostic("[PHYSICS] geom %d lies outside the world bound and is disabled\n",
                 user_data_to_id(dGeomGetData(entry.geom)));
    }
    first += listed;
  }
}

}  // namespace

bool body_in_bound(dBodyID body) {
  return pose_in_bound(dBodyGetPosition(body), dBodyGetQuaternion(body));
}

void disable_bodies_out_of_bound(PhysicsContext& ctx) {
  if (!ctx.has_world()) return;
  for (WorldBody& entry : ctx.world_bodies) check_body(entry);
  check_geoms_without_body(ctx);
}

void disable_bodies_the_step_moved_out_of_bound(PhysicsContext& ctx) {
  if (!ctx.has_world()) return;
  // A disabled body was not stepped: its state is the one the pass before the step checked.
  for (WorldBody& entry : ctx.world_bodies) {
    if (dBodyIsEnabled(entry.body)) check_body(entry);
  }
}

void note_body_placed(PhysicsContext& ctx, dBodyID body) {
  WorldBody& entry = ctx.world_bodies.at(body);
  const dReal* p = dBodyGetPosition(body);
  for (int i = 0; i < 3; ++i) entry.last_finite_position[i] = p[i];
  if (!entry.parked || !body_in_bound(body)) return;
  entry.parked = false;
  stop_body(body);
  dBodyEnable(body);
  set_geoms_enabled(body, true);
}

}  // namespace phys

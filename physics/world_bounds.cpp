#include "physics/world_bounds.h"

#include <cmath>

#include "protocol/arguments.h"
#include "physics/body_record.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

bool finite_within(const dReal* values, int count, float bound) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i]) || std::fabs(values[i]) > bound) return false;
  }
  return true;
}

void set_geoms_enabled(dBodyID body, bool enabled) {
  for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom)) {
    if (enabled) dGeomEnable(geom);
    else dGeomDisable(geom);
  }
}

}  // namespace

bool body_in_bound(dBodyID body) {
  // A unit quaternion's parts lie in [-1, 1]; a bound of 2 only rules out what is not finite.
  return finite_within(dBodyGetPosition(body), 3, k_world_bound) &&
         finite_within(dBodyGetQuaternion(body), 4, 2.0f);
}

void disable_bodies_out_of_bound(PhysicsContext& ctx) {
  if (!ctx.has_world()) return;
  int count = dSpaceGetNumGeoms(ctx.space);
  for (int i = 0; i < count; ++i) {
    dGeomID geom = dSpaceGetGeom(ctx.space, i);
    dBodyID body = dGeomGetBody(geom);
    // A disabled geom belongs to a body that was disabled here before (its other geoms too). A
    // joint may wake such a body in the step; it is put back to rest without another line.
    if (!body || body_in_bound(body)) continue;
    if (!dGeomIsEnabled(geom)) {
      dBodyDisable(body);
      continue;
    }
    const dReal* p = dBodyGetPosition(body);
    diagnostic("[PHYSICS] body %d left the world bound at %f %f %f and is disabled\n",
               user_data_to_id(dBodyGetData(body)), p[0], p[1], p[2]);
    dBodyDisable(body);
    set_geoms_enabled(body, false);
  }
}

void enable_if_back_in_bound(dBodyID body) {
  // Nothing else in the system disables bodies or geoms, so a body inside the bound is enabled.
  if (!body || !body_in_bound(body)) return;
  if (!dBodyIsEnabled(body)) dBodyEnable(body);
  set_geoms_enabled(body, true);
}

}  // namespace phys

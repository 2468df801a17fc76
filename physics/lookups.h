// Looking up what a command names by id. Like every lookup of the tables these insert a default
// entry for an absent id; they answer null when the entry names no live object.
#pragma once

#include "physics/physics_context.h"

namespace phys {

// The record of the id when it has a body, else null.
inline BodyRecord* live_body(PhysicsContext& ctx, int32_t id) {
  BodyRecord& record = ctx.bodies[id];
  return record.body ? &record : nullptr;
}

// The static box or trimesh geom stored under the id, else null.
inline dGeomID static_geom(PhysicsContext& ctx, int32_t id) { return ctx.geoms[id]; }

}  // namespace phys

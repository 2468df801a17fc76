// Looking up what a command names by id. These only read: an absent id inserts nothing and answers
// null, as does an entry that names no live object.
#pragma once

#include "physics/physics_context.h"

namespace phys {

// The record of the id when it has a body, else null.
inline BodyRecord* live_body(PhysicsContext& ctx, int32_t id) {
  auto found = ctx.bodies.find(id);
  return found != ctx.bodies.end() && found->second.body ? &found->second : nullptr;
}

// The geom a table holds under the id, else null.
template <typename Table>
dGeomID geom_in(const Table& table, int32_t id) {
  auto found = table.find(id);
  return found != table.end() ? found->second : nullptr;
}

// The static box or trimesh geom stored under the id, else null.
inline dGeomID static_geom(PhysicsContext& ctx, int32_t id) { return geom_in(ctx.geoms, id); }

}  // namespace phys

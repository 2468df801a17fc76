/*
 * Compares the world's current counts with its own limits, taking the geom count from ODE's space
 * and the others from the context.
 */
#include "physics/object_caps.h"

#include "physics/ode_types.h"
#include "physics/physics_context.h"

namespace phys {

bool object_cap_reached(const PhysicsContext& ctx, WorldObject kind) {
  const WorldLimits& caps = ctx.limits;
  auto geoms = [&] { return static_cast<size_t>(dSpaceGetNumGeoms(ctx.space)); };
  switch (kind) {
    case WorldObject::none: return false;
    case WorldObject::body: return ctx.world_bodies.size() >= caps.bodies;
    case WorldObject::geom: return geoms() >= caps.geoms;
    // A ray is counted as a geom too, so a full space refuses it even when no rays exist.
    case WorldObject::ray: return ctx.ray_count >= caps.rays || geoms() >= caps.geoms;
    case WorldObject::joint: return ctx.joints.size() >= caps.joints;
    case WorldObject::callback: return ctx.triggers.size() >= caps.callbacks;
  }
  return false;
}

}  // namespace phys

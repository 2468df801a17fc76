/*
 * Creates, deletes and opens up the context where its full definition is visible, so that other
 * code can hold it as an incomplete type.
 */
#include "physics/context_parts.h"

#include "physics/physics_context.h"

namespace phys {

void ContextDeleter::operator()(PhysicsContext* ctx) const { delete ctx; }

ContextOwner make_context(const HostApi& host) { return ContextOwner(new PhysicsContext(host)); }

ContextParts parts_of(PhysicsContext& ctx) {
  // Members bind by position, so this order must match ContextParts. Swapping two of one type,
  // such as ray_count and trimesh_triangles, would still compile.
  return {
      ctx.host,       ctx.host_location,
      ctx.world,      ctx.space,
      ctx.broken,     ctx.collide_pass_depth,
      ctx.bodies,     ctx.world_bodies,
      ctx.geoms,      ctx.rays,
      ctx.ray_ignore, ctx.ray_test,
      ctx.triggers,   ctx.last_contact,
      ctx.ground,     ctx.meshes,
      ctx.ray_count,  ctx.trimesh_triangles,
      ctx.limits,     ctx.step_budget,
      ctx.joints,     ctx.deferred_removals,
      ctx.ray_index,
  };
}

HostApi& context_host(PhysicsContext& ctx) { return ctx.host; }

const BodyTable& body_table(const PhysicsContext& ctx) { return ctx.bodies; }

}  // namespace phys

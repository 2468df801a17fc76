#include "physics/memory_account.h"

#include "physics/physics_context.h"

namespace phys {

size_t account_bytes(const PhysicsContext& ctx) {
  using namespace account_cost;
  size_t geoms = ctx.has_world() ? static_cast<size_t>(dSpaceGetNumGeoms(ctx.space)) : 0;
  size_t rays = ctx.ray_count;
  return ctx.world_bodies.size() * body + (geoms - rays) * geom + rays * ray +
         ctx.joints.size() * joint + ctx.triggers.size() * callback +
         ctx.trimesh_triangles * trimesh_triangle + ctx.ground.heights.size() * ground_sample +
         (ctx.ground.geom ? ground : 0) +
         (ctx.bodies.size() + ctx.geoms.size() + ctx.rays.size()) * id_record +
         ctx.ray_ignore.size() * ignore_entry + ctx.meshes.bytes();
}

size_t account_room(const PhysicsContext& ctx) {
  size_t used = account_bytes(ctx);
  return used < ctx.limits.memory ? ctx.limits.memory - used : 0;
}

bool account_has_room(const PhysicsContext& ctx, size_t bytes) {
  return bytes <= account_room(ctx);
}

size_t object_cost(WorldObject kind) {
  using namespace account_cost;
  switch (kind) {
    case WorldObject::none: return 0;
    case WorldObject::body: return body + id_record;
    case WorldObject::geom: return geom + id_record;
    case WorldObject::ray: return ray + id_record;
    case WorldObject::joint: return joint;
    case WorldObject::callback: return callback;
  }
  return 0;
}

}  // namespace phys

/*
 * Adds up the world's charge afresh from its current counts at each call and stores no total, so
 * destroying an object needs no refund here. The room left is the limit less that sum.
 */
#include "physics/memory_account.h"

#include "physics/physics_context.h"

namespace phys {

size_t account_bytes(const PhysicsContext& ctx) {
  using namespace account_cost;
  size_t geoms = ctx.has_world() ? static_cast<size_t>(dSpaceGetNumGeoms(ctx.space)) : 0;
  // Rays are geoms of the space too, so they are taken out of the geom count and charged at their
  // own rate; ray_count must not exceed that count, or the unsigned difference wraps.
  size_t rays = ctx.ray_count;
  return ctx.world_bodies.size() * body + (geoms - rays) * geom + rays * ray +
         ctx.joints.size() * joint + ctx.triggers.size() * callback +
         ctx.trimesh_triangles * trimesh_triangle +
         (ctx.ground.heights.empty()
              ? 0
              : ground_grid_bytes(ctx.ground.samples_x, ctx.ground.samples_y)) +
         (ctx.ground.geom ? ground : 0) +
         (ctx.bodies.size() + ctx.geoms.size() + ctx.rays.size()) * id_record +
         ctx.ray_ignore.size() * ignore_entry + ctx.meshes.bytes();
}

size_t ground_grid_bytes(int32_t samples_x, int32_t samples_y) {
  if (samples_x < 1 || samples_y < 1) return 0;
  auto x = static_cast<size_t>(samples_x), y = static_cast<size_t>(samples_y);
  // Samples bound one cell fewer, and a partial block counts whole: 513 samples give 512 cells and
  // 32 blocks, 514 give 33.
  size_t blocks = ((x - 1 + 15) / 16) * ((y - 1 + 15) / 16);
  return x * y * account_cost::ground_sample + blocks * account_cost::ground_block;
}

size_t account_room(const PhysicsContext& ctx) {
  size_t used = account_bytes(ctx);
  // Compared before subtracting, since an unsigned difference would wrap once the limit is passed.
  return used < ctx.limits.memory ? ctx.limits.memory - used : 0;
}

bool account_has_room(const PhysicsContext& ctx, size_t bytes) {
  return bytes <= account_room(ctx);
}

// Must stay in step with account_bytes, which charges id_record for bodies, geoms and rays but not
// for joints or callbacks.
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

#include "physics/static_geom_commands.h"

#include "physics/geom_lifetime.h"
#include "physics/lookups.h"
#include "physics/memory_account.h"
#include "physics/mesh_geom.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/removal.h"
#include "physics/sleeping.h"
#include "physics/table_slot.h"
#include "protocol/reply_words.h"

namespace phys {
namespace {

// Names a new static geom by the id, in its ODE user data (which the contact queries report) and in
// the table entry taken before the geom was made. A geom that the id named before stays in the
// world, unreachable by command.
void store_static_geom(TableSlot<GeomTable>& slot, int32_t id, dGeomID geom) {
  dGeomSetData(geom, id_to_user_data(id));
  slot.keep(geom);
}

}  // namespace

void handle_create_geom_box(CommandCall& call) {
  PhysicsContext& ctx = call.ctx;
  TableSlot slot(ctx.geoms, call.int_arg(1));
  ctx.ray_index.make_room();
  dGeomID box = dCreateBox(ctx.space, call.real_arg(2), call.real_arg(3), call.real_arg(4));
  set_geom_bits(box);
  store_static_geom(slot, call.int_arg(1), box);
  wake_bodies_touching_geom(ctx, box);
}

void handle_create_geom_trimesh(CommandCall& call) {
  PhysicsContext& ctx = call.ctx;
  int32_t mesh_id = call.int_arg(2);
  const MeshRecord* found = ctx.meshes.find(mesh_id);
  if (!found) {
    call.reply(k_reply_not_found);  // never loaded, or loaded before the world's "init"
    return;
  }
  const MeshRecord& mesh = *found;
  if (!mesh_can_become_geom(mesh)) {
    call.reply(k_reply_bad_value);
    return;
  }
  size_t triangles = mesh.face_normals.size();
  if (ctx.trimesh_triangles + triangles > ctx.limits.trimesh_triangles ||
      !account_has_room(
          ctx, object_cost(WorldObject::geom) + triangles * account_cost::trimesh_triangle)) {
    call.reply(k_reply_no_memory);
    return;
  }
  TableSlot slot(ctx.geoms, call.int_arg(1));
  // Room for the geom's mesh entry first: once the geom is made, nothing of it may fail.
  ctx.mesh_geoms.reserve(ctx.mesh_geoms.size() + 1);
  dGeomID geom = build_mesh_geom(ctx, mesh_id);
  ctx.trimesh_triangles += triangles;
  try {
    ctx.mesh_geoms.emplace(geom, mesh.content_hash);
  } catch (...) {
    destroy_geom(ctx, geom);
    throw;
  }
  store_static_geom(slot, call.int_arg(1), geom);
  wake_bodies_touching_geom(ctx, geom);
}

// An id that names no geom still replies "ok".
void handle_remove_geom(CommandCall& call) { remove_static_geom(call.ctx, call.int_arg(1)); }

void handle_set_geom_position(CommandCall& call) {
  dGeomID geom = static_geom(call.ctx, call.int_arg(1));
  if (!geom) {
    call.reply(k_reply_not_found);
    return;
  }
  wake_bodies_touching_geom(call.ctx, geom);
  dGeomSetPosition(geom, call.real_arg(2), call.real_arg(3), call.real_arg(4));
  wake_bodies_touching_geom(call.ctx, geom);
}

}  // namespace phys

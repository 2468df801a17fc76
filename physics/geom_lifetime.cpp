#include "physics/geom_lifetime.h"

#include "physics/contact_report.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/ray_test.h"

namespace phys {
namespace {

// Destroys the geom, then the trimesh or heightfield data it was built over, which ODE leaves
// alive; the data must outlive the geom that reads it.
void destroy_geom_and_data(PhysicsContext& ctx, dGeomID geom) {
  int geom_class = dGeomGetClass(geom);
  dTriMeshDataID trimesh_data = geom_class == dTriMeshClass ? dGeomTriMeshGetData(geom) : nullptr;
  dHeightfieldDataID field_data =
      geom_class == dHeightfieldClass ? dGeomHeightfieldGetHeightfieldData(geom) : nullptr;
  if (trimesh_data) {
    ctx.trimesh_triangles -= static_cast<size_t>(dGeomTriMeshGetTriangleCount(geom));
    ctx.mesh_geoms.erase(geom);
  }
  dGeomDestroy(geom);
  if (geom_class == dRayClass) --ctx.ray_count;
  if (trimesh_data) dGeomTriMeshDataDestroy(trimesh_data);
  if (field_data) dGeomHeightfieldDataDestroy(field_data);
  if (ctx.ground.geom == geom) {
    ctx.ground.geom = nullptr;
    ctx.ground.data = nullptr;
  }
}

}  // namespace

void forget_geom(PhysicsContext& ctx, dGeomID geom) {
  contact_forget_geom(ctx.last_contact, geom);
  ray_forget_geom(ctx, geom);
}

void destroy_geom(PhysicsContext& ctx, dGeomID geom) {
  forget_geom(ctx, geom);
  destroy_geom_and_data(ctx, geom);
}

void release_world(PhysicsContext& ctx) {
  if (!ctx.has_world()) return;
  ctx.ray_index.detach();
  // Every geom is told while its body is still attached, so frozen contact ids come out right.
  int count = dSpaceGetNumGeoms(ctx.space);
  for (int i = 0; i < count; ++i) forget_geom(ctx, dSpaceGetGeom(ctx.space, i));
  while (dSpaceGetNumGeoms(ctx.space) > 0) destroy_geom_and_data(ctx, dSpaceGetGeom(ctx.space, 0));
  if (ctx.ray_test.piece) dGeomDestroy(ctx.ray_test.piece);
  ctx.ray_test.piece = nullptr;
  dSpaceDestroy(ctx.space);
  dJointGroupDestroy(ctx.contact_group);
  dWorldDestroy(ctx.world);
  ctx.world_bodies.clear();
  ctx.mesh_geoms = std::unordered_map<dGeomID, uint64_t>();
  ctx.ray_count = 0;
  ctx.trimesh_triangles = 0;
  ctx.world = nullptr;
  ctx.space = nullptr;
  ctx.contact_group = nullptr;
}

}  // namespace phys

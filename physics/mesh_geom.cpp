#include "physics/mesh_geom.h"

#include <cassert>

#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "text/diagnostics.h"

namespace phys {

// The loader refuses vertices that are not finite or lie beyond the world bound, so a stored
// record only lacks what a geom needs when it has no triangle.
bool mesh_can_become_geom(const MeshRecord& record) { return !record.face_normals.empty(); }

dGeomID build_mesh_geom(PhysicsContext& ctx, int32_t mesh_id) {
  assert(ctx.meshes.find(mesh_id));
  const MeshRecord& record = *ctx.meshes.find(mesh_id);
  assert(mesh_can_become_geom(record));
  ctx.ray_index.make_room();
  dTriMeshDataID data = dGeomTriMeshDataCreate();

  const MeshVector& v = record.vertices[0];
  const MeshVector& n = record.face_normals[0];
  const float* raw = &record.vertices.data()->x;
  diagnostic("createGeom trimeshId %d\n", mesh_id);
  diagnostic("v: %f %f %f\n", v.x, v.y, v.z);
  diagnostic("i: %d %d %d\n", record.indices[0], record.indices[1], record.indices[2]);
  diagnostic("n: %f %f %f\n", n.x, n.y, n.z);
  diagnostic("varr: %f %f %f\n", raw[0], raw[1], raw[2]);

  dGeomID geom;
  try {
    dGeomTriMeshDataBuildSingle1(data, record.vertices.data(), sizeof(MeshVector),
                                 static_cast<int>(record.vertices.size()), record.indices.data(),
                                 static_cast<int>(record.indices.size()), 3 * sizeof(int32_t),
                                 record.face_normals.data());
    diagnostic("after1\n");
    // Its triangle callback counts the triangles each step tests against their budget.
    geom = dCreateTriMesh(ctx.space, data, triangle_test_allowed, nullptr, nullptr);
  } catch (...) {
    // ODE's error handler throws; the data has no geom to be released with.
    dGeomTriMeshDataDestroy(data);
    throw;
  }
  diagnostic("after2\n");
  set_geom_bits(geom);
  return geom;
}

}  // namespace phys

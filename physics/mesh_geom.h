// Static trimesh geoms built over the records of the mesh library.
#pragma once

#include <cstdint>

#include "physics/mesh_library.h"
#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// Whether a record can become a trimesh geom: it has a triangle (ODE gives an empty trimesh a NaN
// bounding box, which its hash space cannot place). Its vertices were bounded when it was loaded.
bool mesh_can_become_geom(const MeshRecord& record);

// Builds trimesh data over the library record (which the caller has checked) and a trimesh geom in
// the world's space at the origin. The data refers to the record's arrays in place.
dGeomID build_mesh_geom(PhysicsContext& ctx, int32_t mesh_id);

}  // namespace phys

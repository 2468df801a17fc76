// ODE's handle types, declared as ODE declares them, for headers that hold or pass handles without
// calling ODE: they do not pull ODE's headers into what includes them.
#pragma once

#include <cstdint>

typedef struct dxWorld* dWorldID;
typedef struct dxSpace* dSpaceID;
typedef struct dxBody* dBodyID;
typedef struct dxGeom* dGeomID;
typedef struct dxJoint* dJointID;
typedef struct dxJointGroup* dJointGroupID;
typedef struct dxTriMeshData* dTriMeshDataID;
typedef struct dxHeightfieldData* dHeightfieldDataID;

namespace phys {

// The ODE user data that names a body or geom by its script id, and back.
inline void* id_to_user_data(int32_t id) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}
inline int32_t user_data_to_id(void* data) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
}

}  // namespace phys

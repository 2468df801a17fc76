// Per-body state keyed by the script's body id.
#pragma once

#include <cstdint>
#include <map>

#include "host/host_api.h"
#include "physics/ode_types.h"

namespace phys {

// One body of a script: its ODE body, newest shape geom, binding and frozen-rotation flag.
struct BodyRecord {
  dBodyID body = nullptr;
  dGeomID geom = nullptr;
  HostHandle unit = 0;
  int32_t root_bone = 0;
  int32_t bound = 0;
  int32_t bind_mode = 0;
  int32_t bone = 0;
  float offset[3] = {0, 0, 0};
  float last_position[3] = {0, 0, 0};
  bool freeze_rotation = false;
};

// Script body id to record. Subscript lookup inserts an all-zero record for an absent id. Ordered
// by id, so that the walks of every step (units moved, rotations frozen) go in one order on every
// platform whatever ids came and went before.
using BodyTable = std::map<int32_t, BodyRecord>;

// The ODE user data that names a body or geom by its script id, and back.
inline void* id_to_user_data(int32_t id) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}
inline int32_t user_data_to_id(void* data) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
}

}  // namespace phys

// Rays named by script ids, the geoms every ray test passes through, and the state of one test.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

using RayTable = std::unordered_map<int32_t, dGeomID>;

// Compared by identity; a geom may stand in it several times.
using RayIgnoreList = std::vector<dGeomID>;

// The ray under test and the nearest hit accepted so far.
struct RayTestState {
  dGeomID ray = nullptr;
  bool hit = false;
  float point[3] = {0, 0, 0};
  // Distance of `point` from the ray's origin along the ray.
  float distance = 0;
  // A ray in no space that stands for one stretch of the ray under test against a heightfield;
  // made at the first such test and kept until the world goes.
  dGeomID piece = nullptr;
};

}  // namespace phys

// The static box and trimesh geoms by script geom id.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "physics/ode_handles.h"

namespace phys {

using GeomTable = std::unordered_map<int32_t, dGeomID>;

}  // namespace phys

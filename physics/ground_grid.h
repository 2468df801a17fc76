// The terrain ground's grid in game units and its height samples in world units.
#pragma once

#include <vector>

#include "physics/ode_types.h"

namespace phys {

struct GroundGrid {
  float width = 16384;
  float depth = 16384;
  float step = 32;
  std::vector<float> heights;
  dGeomID geom = nullptr;
  dHeightfieldDataID data = nullptr;
};

}  // namespace phys

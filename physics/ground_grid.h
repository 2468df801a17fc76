// The terrain ground's grid in game units and its height samples in world units.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

// The one ground of the world: the grid it was sampled on, its samples and the ODE objects built
// over them (null while there is no ground).
struct GroundGrid {
  float width = 16384;
  float depth = 16384;
  float step = 32;
  // Samples along game X and along game Y; `heights` holds samples_x columns of samples_y.
  int32_t samples_x = 0;
  int32_t samples_y = 0;
  std::vector<float> heights;
  // XXH3 of `heights`, made with them, for the world digest.
  uint64_t heights_hash = 0;
  dGeomID geom = nullptr;
  dHeightfieldDataID data = nullptr;
};

}  // namespace phys

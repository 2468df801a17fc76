// A walk over every geom of a space in the space's own order, a block of geoms from each call
// into ODE (dSpaceListGeoms) instead of one call per geom and field.
#pragma once

#include <iterator>

#include "physics/ode_types.h"

namespace phys {

// Calls `visit(entry)` for each geom of the space, in the order of dSpaceGetGeom. `visit` may
// disable or enable geoms, but adds none to the space and removes none.
template <typename Visit>
void for_each_space_geom(dSpaceID space, Visit&& visit) {
  dSpaceGeomEntry block[128];
  for (int first = 0;;) {
    int listed = dSpaceListGeoms(space, first, block, static_cast<int>(std::size(block)));
    if (listed == 0) return;
    for (int i = 0; i < listed; ++i) visit(block[i]);
    first += listed;
  }
}

}  // namespace phys

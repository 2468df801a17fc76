// The one place that includes ODE, and the checks that it was built the way the system needs.
#pragma once

#include <ode/ode.h>

#include "physics/ode_handles.h"

static_assert(sizeof(dReal) == 4, "ODE must be built in single precision");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(dContact) == 128,
              "a dContact of single-precision ODE is 128 bytes on 32 bits");
#endif

namespace phys {

// Collide bits of every geom: all 32 set, so every overlapping pair reaches the near callbacks.
constexpr unsigned long k_collide_all = 0xFFFFFFFFul;
// Category bits of every geom but the terrain ground, and of the ground.
constexpr unsigned long k_category_default = 1;
constexpr unsigned long k_category_ground = 16;

// Sets the category and collide bits the system gives every geom.
inline void set_geom_bits(dGeomID geom, unsigned long category = k_category_default) {
  dGeomSetCategoryBits(geom, category);
  dGeomSetCollideBits(geom, k_collide_all);
}

// The script id a body was made under.
inline int32_t body_id(dBodyID body) { return user_data_to_id(dBodyGetData(body)); }

}  // namespace phys

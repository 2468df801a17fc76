// Moving bound units and bones after every world step.
#pragma once

#include <cstdint>

namespace phys {

struct PhysicsContext;

// A unit-bound body that has moved no further than this (world units) since its unit was last
// placed leaves the unit alone.
constexpr float k_resting_distance = 0.001f;

// Runs once per "update", after the contact group is emptied: places bound units, writes bound
// bones, and turns bodies with frozen rotation back to the identity.
void sync_bound_bodies(PhysicsContext& ctx);

}  // namespace phys

// Moving bound units and bones after every world step.
#pragma once

#include <cstdint>

#include "physics/physics_context.h"

namespace phys {

// A bound record's bind_mode: the unit follows the body and its root bone takes the height and
// rotation, or one bone takes the body's whole pose.
constexpr int32_t k_bind_unit = 0;
constexpr int32_t k_bind_bone = 1;

// A unit-bound body that has moved no further than this (world units) since its unit was last
// placed leaves the unit alone.
constexpr float k_resting_distance = 0.001f;

// Runs once per "update", after the contact group is emptied: places bound units, writes bound
// bones, and turns bodies with frozen rotation back to the identity.
void sync_bound_bodies(PhysicsContext& ctx);

}  // namespace phys

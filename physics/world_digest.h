// One 64-bit number for the whole state of the world, which two game processes can compare to
// learn whether their worlds are still the same bit for bit.
#pragma once

#include <cstdint>

#include "physics/physics_context.h"

namespace phys {

// XXH3 (64 bits) over every body in increasing id order (id, position, quaternion, linear and
// angular velocity, enabled), then every geom in the space's order (class, enabled, and its
// body's id, or its static id with its position and rotation), then every joint's two sides.
// Reals enter as their bits. Needs a world.
uint64_t world_digest(const PhysicsContext& ctx);

// "get_world_digest": the digest as 16 lower-case hex digits.
class CommandCall;
void handle_get_world_digest(CommandCall& call);

}  // namespace phys

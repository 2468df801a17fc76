// One 64-bit number for the whole state of the world, which two game processes can compare to
// learn whether their worlds are still the same bit for bit: two equal digests mean that every
// later command gives the same reply in both (but for a chance of 2^-64).
#pragma once

#include <cstdint>

#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// XXH3 (64 bits) over everything visit_world_state (physics/world_state.h) visits, in its order:
// each object's kind and key, then its fields, integers as 4 or 8 bytes and reals as their bits;
// a body's settings enter as their hash. Needs a world.
uint64_t world_digest(const PhysicsContext& ctx);

// The hash of a body's settings (visit_body_settings) that WorldBody::settings keeps.
uint64_t body_settings_hash(dBodyID body);
// Makes the body's kept settings hash again; every command that changes a setting calls it.
void note_body_settings(PhysicsContext& ctx, dBodyID body);

// "get_world_digest": the digest as 16 lower-case hex digits.
class CommandCall;
void handle_get_world_digest(CommandCall& call);

}  // namespace phys

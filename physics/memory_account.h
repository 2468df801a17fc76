// The one account of the memory a world holds: every object of the world and every record the
// plug-in keeps of one is counted at a fixed cost, the same on every build, and a command that
// would take the account past its limit replies "no memory". The account is a sum over the counts
// of the current world, so it follows from the world's commands alone: every player of a map meets
// the limit at the same command, on Linux and in the game, in a fresh process and in a used one.
// docs/RELIABILITY.md gives the figures that chose the costs and the limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/object_caps.h"

namespace phys {

struct PhysicsContext;

// What each thing is counted for, in bytes: at least what it takes in the 64-bit build (ODE's
// object with everything ODE allocates for it, and the plug-in's lists and tables of it), which
// takes more than the 32-bit game's; bench/account_bench.cpp holds each against the heap.
namespace account_cost {
constexpr size_t body = 688;             // dxBody, its auto-disable buffers, its world-list entry
constexpr size_t geom = 400;             // a shape, static box or ground geom, its ray index share
constexpr size_t ray = 256;              // a ray geom and its index entry
constexpr size_t joint = 352;            // a universal joint and its list entry
constexpr size_t callback = 4;           // a collision callback registration
constexpr size_t trimesh_triangle = 48;  // one triangle of a trimesh geom's own collision tree
constexpr size_t ground_sample = 4;      // one height of the terrain ground
constexpr size_t ground_block = 8;       // the bounds of a block of 16 x 16 cells of the ground
constexpr size_t ground = 16384;         // the ground's heightfield data, besides its geom
constexpr size_t id_record = 128;        // an id's entry in the body, geom or ray table
constexpr size_t ignore_entry = 8;       // one entry of the ray ignore list
}  // namespace account_cost

// What the current world is counted for: every body of the world, every geom of its space, every
// joint, callback, trimesh triangle, ground sample and ground block, every table entry and ignore
// entry, and the bytes of the world's meshes in the library.
size_t account_bytes(const PhysicsContext& ctx);

// What a ground of the samples is counted for besides its geom and data: its samples and the
// bounds of its blocks of 16 x 16 cells.
size_t ground_grid_bytes(int32_t samples_x, int32_t samples_y);

// Whether the account can take `bytes` more within the world's limit.
bool account_has_room(const PhysicsContext& ctx, size_t bytes);

// The bytes the account can take before its limit (0 when it is there).
size_t account_room(const PhysicsContext& ctx);

// What one more object of the kind is counted for, its table entry included.
size_t object_cost(WorldObject kind);

}  // namespace phys

// The terrain ground: the game's terrain sampled on a regular grid through the host's probe
// location, and the ODE heightfield built over the samples.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/ground_grid.h"
#include "physics/ode_types.h"
#include "physics/world_scale.h"

namespace phys {

struct PhysicsContext;

// The most samples along either axis: 4097 x 4097 samples are 64 MiB, and a 32-bit game process
// has little memory to spare.
constexpr int32_t k_max_ground_samples = 4097;
// The finest step in game units. ODE divides by the sample spacing, so it must stay well clear of
// zero; the game's terrain has no detail finer than this.
constexpr float k_min_ground_step = 1;
// The widest ground in game units: its edges stay within the world bound.
constexpr float k_max_ground_extent = 2 * k_world_bound / k_game_to_world;

// A body's zone on the ground walks only the blocks of cells that rise above the body's lowest
// point. Up to k_ground_prune_cells of them it walks them all, and its contacts are those of
// every triangle under its box: a 50 x 1 x 50 box resting on the default ground (a cell of 32 game
// units) walks some 40,000. A body with more is huge for its ground (a 10 x 1 x 10 box on the
// finest ground has 1.6 million under it): it also leaves out the blocks that lie wholly below
// it, and where more than k_ground_cell_budget cells are still left, it cuts a huge area, and
// walks the deepest of them up to that many, with one line in the step (docs/RELIABILITY.md).
constexpr size_t k_ground_prune_cells = 65536;
constexpr size_t k_ground_cell_budget = 4096;

enum class GroundBuild : uint8_t { built, bad_value, no_memory };

// Samples the terrain on the grid of width x depth game units with the given step, centred on
// the game's origin, and makes it the world's ground in place of the previous one. With values
// that make no usable grid (bad_value), or when the samples find no room in the memory account or
// the heap (no_memory), the previous ground stays as it was.
GroundBuild build_ground(PhysicsContext& ctx, float width, float depth, float step);

// Takes one terrain height per grid position, the outer loop along game X from -width/2 upwards
// and the inner one along game Y from +depth/2 downwards, each moved to and read through the
// probe location and stored in world units. False, after the diagnostic line, when room for the
// samples cannot be reserved; then no position is sampled.
bool GetTerrainPlaneVertices(PhysicsContext& ctx, GroundGrid& grid);

// Creates the heightfield geom of the grid, ctx.ground (its height callback reads the grid),
// turned a quarter about world Y so that the terrain at game (X, Y) with height
// h lies at world (X/128, h/128, Y/128). When memory runs out nothing is left made.
void build_ground_heightfield(PhysicsContext& ctx, GroundGrid& grid);

// The heightfield's height callback: `grid` is the GroundGrid, (x, z) a sample of the
// heightfield's local grid, whose x runs along game Y and z along game X.
dReal ground_height_sample(void* grid, int x, int z);

}  // namespace phys

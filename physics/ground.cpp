#include "physics/ground.h"

#include <cmath>
#include <new>
#include <utility>

#include "physics/geom_lifetime.h"
#include "physics/memory_account.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "text/diagnostics.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// The quarter turn about world Y, by this angle as the ground has always been laid out.
constexpr float k_ground_turn = 1.57075f;

// The most working memory the heightfield keeps from one step to the next; a body resting on the
// default ground uses well under it.
constexpr unsigned k_ground_buffer_bytes = 4u << 20;

// The number of samples along one axis, or 0 when the extent and step make no usable axis: fewer
// than two samples (ODE spreads them over the extent) or more than the limit.
int32_t samples_along(float extent, float step) {
  if (!(extent <= k_max_ground_extent && step >= k_min_ground_step)) return 0;
  // The samples lie a whole step apart, so a fraction of a step at the end adds none.
  float intervals = extent / step;
  if (!(intervals >= 1 && intervals < k_max_ground_samples)) return 0;
  return static_cast<int32_t>(intervals) + 1;
}

}  // namespace

GroundBuild build_ground(PhysicsContext& ctx, float width, float depth, float step) {
  GroundGrid next;
  next.width = width;
  next.depth = depth;
  next.step = step;
  next.samples_x = samples_along(width, step);
  next.samples_y = samples_along(depth, step);
  if (next.samples_x == 0 || next.samples_y == 0) return GroundBuild::bad_value;
  // The new samples and blocks take the old ones' place in the account; a first ground adds a geom
  // too.
  size_t room =
      account_room(ctx) + (ctx.ground.heights.empty()
                               ? 0
                               : ground_grid_bytes(ctx.ground.samples_x, ctx.ground.samples_y));
  size_t needed = ground_grid_bytes(next.samples_x, next.samples_y) +
                  (ctx.ground.geom ? 0 : account_cost::geom + account_cost::ground);
  if (needed > room) return GroundBuild::no_memory;
  if (!GetTerrainPlaneVertices(ctx, next)) return GroundBuild::no_memory;
  next.heights_hash = XXH3_64bits(next.heights.data(), next.heights.size() * sizeof(float));

  // The new heightfield is made before the old one goes, so that a heightfield that finds no room
  // leaves the old ground as it was. It reads its heights through ctx.ground (its bounds at once),
  // so the new samples take the old ones' place first; the old heightfield reads nothing until
  // the next collide pass, and is gone by then.
  std::swap(ctx.ground, next);
  try {
    build_ground_heightfield(ctx, ctx.ground);
  } catch (...) {
    std::swap(ctx.ground, next);
    throw;
  }
  if (next.geom) destroy_geom(ctx, next.geom);
  return GroundBuild::built;
}

bool GetTerrainPlaneVertices(PhysicsContext& ctx, GroundGrid& grid) {
  std::vector<float>& samples = grid.heights;
  try {
    samples.clear();
    samples.reserve(static_cast<size_t>(grid.samples_x) * static_cast<size_t>(grid.samples_y));
  } catch (const std::bad_alloc&) {
    diagnostic("[PHYSICS] Malloc failed GetTerrainPlaneVertices\n");
    return false;
  }
  for (int32_t i = 0; i < grid.samples_x; ++i) {
    float x = -grid.width / 2 + static_cast<float>(i) * grid.step;
    for (int32_t j = 0; j < grid.samples_y; ++j) {
      float y = grid.depth / 2 - static_cast<float>(j) * grid.step;
      float height = host_terrain_height(ctx.host, ctx.host_location, x, y);
      samples.push_back(height * k_game_to_world);
    }
  }
  return true;
}

void build_ground_heightfield(PhysicsContext& ctx, GroundGrid& grid) {
  ctx.ray_index.make_room();
  dHeightfieldDataID data = dGeomHeightfieldDataCreate();
  // The heightfield's local X becomes world -Z after the turn, so it takes game Y's extent and
  // sample count, and its local Z (world X) takes game X's. For a square ground both are equal.
  dGeomHeightfieldDataBuildCallback(data, &grid, ground_height_sample, grid.depth * k_game_to_world,
                                    grid.width * k_game_to_world, grid.samples_y, grid.samples_x, 1,
                                    0, 0, 0);
  dGeomID geom;
  try {
    // Each zone then reads and walks only the blocks of cells that rise to its geom, and a huge
    // geom cutting a huge area walks at most a budget of them.
    dGeomHeightfieldDataBuildBlockBounds(data, static_cast<int>(k_ground_prune_cells),
                                         static_cast<int>(k_ground_cell_budget));
    geom = dCreateHeightfield(ctx.space, data, 1);
  } catch (...) {
    dGeomHeightfieldDataDestroy(data);
    throw;
  }
  dGeomHeightfieldSetBufferLimit(geom, k_ground_buffer_bytes);
  dQuaternion turn;
  dQFromAxisAndAngle(turn, 0, 1, 0, k_ground_turn);
  dGeomSetQuaternion(geom, turn);
  set_geom_bits(geom, k_category_ground);
  grid.geom = geom;
  grid.data = data;
}

// ODE clamps x to [0, samples_y) and z to [0, samples_x) before asking, so the index stays in
// the samples.
dReal ground_height_sample(void* grid, int x, int z) {
  const GroundGrid& ground = *static_cast<const GroundGrid*>(grid);
  return ground.heights[static_cast<size_t>(x) +
                        static_cast<size_t>(z) * static_cast<size_t>(ground.samples_y)];
}

}  // namespace phys

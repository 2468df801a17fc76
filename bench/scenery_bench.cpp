// Scenery that ODE without our patches cannot bound, stepped by "update" through the plug-in:
// static boxes sunk into rough and smooth terrain, dynamic boxes resting on rough terrain, static
// piles in one spot, spheres left behind by removed bodies, 100,000 spread static boxes with bodies
// falling among them, and 1000 boxes on flat ground. The same source makes two programs:
// phys_scenery_bench links our patched ODE, phys_scenery_bench_unpatched Debian's ODE as it comes
// (scripts/bench-ode runs both in turn). Each benchmark reports the peak growth of the heap during
// one update as the counter "peak_MB".
#include <cmath>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/peak_memory.h"
#include "bench/timed_updates.h"
#include "physics/ode_types.h"
#include "tools/script/terrain_files.h"

namespace phys {
namespace {

// Rough: every ground sample an unrelated height of 0 to 64 game units (0 to 0.5 world units).
Terrain rough_terrain() { return noise_terrain(64, 7); }

// Smooth hills from 56 to 456 game units, a few hundred units across.
Terrain smooth_terrain() {
  return [](float x, float y) { return 256 + 200 * std::sin(x / 1500) * std::cos(y / 1100); };
}

void build_ground(BenchSession& scene, Terrain terrain) {
  scene.session->game.set_terrain(std::move(terrain));
  scene.run("build_ground 16384 16384 32");
}

std::string real(float value) { return std::to_string(value); }

// The first geom of the class in the world's space.
dGeomID first_geom_of_class(BenchSession& scene, int geom_class) {
  dSpaceID space = parts_of(scene.session->ctx).space;
  for (int i = 0; i < dSpaceGetNumGeoms(space); ++i) {
    if (dGeomGetClass(dSpaceGetGeom(space, i)) == geom_class) return dSpaceGetGeom(space, i);
  }
  return nullptr;
}

// A static box of side `size` x 1 x `size` sunk half into the terrain at the origin, where the
// terrain's middle height is `middle` (world units).
void sink_static_box(BenchSession& scene, int size, float middle) {
  scene.run("create_geom_box 1 " + std::to_string(size) + " 1 " + std::to_string(size));
  scene.run("set_geom_position 1 0 " + real(middle) + " 0");
}

// state.range(0): 0 rough terrain, 1 smooth; state.range(1): the box's side.
void static_box_sunk_into_terrain(benchmark::State& state) {
  BenchSession scene;
  bool rough = state.range(0) == 0;
  build_ground(scene, rough ? rough_terrain() : smooth_terrain());
  sink_static_box(scene, static_cast<int>(state.range(1)), rough ? 0.25f : 2.0f);
  time_updates(state, scene);
}
BENCHMARK(static_box_sunk_into_terrain)
    ->ArgNames({"smooth", "side"})
    ->Args({0, 50})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond);

// The same box and ground, collided by ODE directly (dCollide, at most 8 contacts): what the
// heightfield collider costs for a pair that "update" now leaves out. Debian's ODE is not run
// for the 50 x 50 box: it needs some 20 GB.
void collide_static_box_with_terrain(benchmark::State& state) {
  BenchSession scene;
  bool rough = state.range(0) == 0;
  int side = static_cast<int>(state.range(1));
#ifdef PHYS_UNPATCHED_ODE
  if (side > 20) {
    state.SkipWithError("not run with Debian's ODE: it needs some 20 GB");
    return;
  }
#endif
  build_ground(scene, rough ? rough_terrain() : smooth_terrain());
  sink_static_box(scene, side, rough ? 0.25f : 2.0f);
  dGeomID ground = first_geom_of_class(scene, dHeightfieldClass);
  dGeomID box = first_geom_of_class(scene, dBoxClass);
  dContactGeom contacts[8];
  double peak = 0;
  int count = 0;
  for (auto _ : state) {
    mark_heap();
    try {
      count = dCollide(ground, box, 8, contacts, sizeof(dContactGeom));
    } catch (const std::bad_alloc&) {
      state.SkipWithError("out of memory");
      break;
    }
    double growth = static_cast<double>(peak_growth()) / (1024.0 * 1024.0);
    if (growth > peak) peak = growth;
  }
  state.counters["peak_MB"] = peak;
  state.counters["contacts"] = count;
}
BENCHMARK(collide_static_box_with_terrain)
    ->ArgNames({"smooth", "side"})
    ->Args({0, 10})
    ->Args({0, 20})
    ->Args({0, 50})
    ->Args({1, 20})
    ->Args({1, 50})
    ->Unit(benchmark::kMillisecond);

// A dynamic box of side state.range(0) x 1 x state.range(0) dropped onto the rough terrain and
// left to come to rest for 2 seconds (not timed); then its updates.
void dynamic_box_on_rough_terrain(benchmark::State& state) {
  BenchSession scene;
  build_ground(scene, rough_terrain());
  std::string side = std::to_string(state.range(0));
  scene.run("create_body 1");
  scene.run("set_shape_box 1 " + side + " 1 " + side);
  scene.run("set_position 1 0 1.2 0");
  double peak = 0;
  std::string failure = settle(scene, 100, &peak);
  time_updates(state, scene, peak, failure);
}
BENCHMARK(dynamic_box_on_rough_terrain)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

// state.range(0) static unit boxes made under one id in one spot: every pair of them overlaps.
void static_pile_in_one_spot(benchmark::State& state) {
  BenchSession scene;
  for (int64_t i = 0; i < state.range(0); ++i) scene.run("create_geom_box 1 1 1 1");
  time_updates(state, scene);
}
BENCHMARK(static_pile_in_one_spot)->Arg(2500)->Unit(benchmark::kMillisecond);

// state.range(0) projectiles (spheres of radius 0.25) removed where they hit the flat ground,
// within 3 x 3 world units: their spheres stay behind, touching the ground and one another.
void spheres_left_behind(benchmark::State& state) {
  BenchSession scene;
  build_ground(scene, [](float, float) { return 0.0f; });
  for (int64_t i = 0; i < state.range(0); ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_sphere " + id + " 0.25");
    scene.run("set_position " + id + " " + real(static_cast<float>(i % 61) * 0.05f - 1.5f) +
              " 0.2 " + real(static_cast<float>(i / 61 % 61) * 0.05f - 1.5f));
    scene.run("remove_body " + id);
  }
  time_updates(state, scene);
}
BENCHMARK(spheres_left_behind)->Arg(4000)->Unit(benchmark::kMillisecond);

// state.range(0) static boxes 0.9 wide, 1 apart in a plane 400 boxes wide, and 1000 unit boxes
// falling onto them from 2 to 5 units above (each iteration is one further update of the fall).
void spread_static_boxes_with_falling_ones(benchmark::State& state) {
  BenchSession scene;
  for (int64_t i = 0; i < state.range(0); ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_geom_box " + id + " 0.9 0.5 0.9");
    scene.run("set_geom_position " + id + " " + std::to_string(i % 400 - 200) + " -0.25 " +
              std::to_string(i / 400 - 125));
  }
  for (int i = 0; i < 1000; ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_box " + id + " 0.5 0.5 0.5");
    scene.run("set_position " + id + " " + real(static_cast<float>(i % 40) * 5 - 100) + " " +
              real(2 + static_cast<float>(i % 7) * 0.5f) + " " +
              real(static_cast<float>(i / 40) * 5 - 60));
  }
  time_updates(state, scene);
}
BENCHMARK(spread_static_boxes_with_falling_ones)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// 1000 unit boxes resting in a 25 x 40 grid on the default ground over flat terrain (2 seconds
// to settle, not timed).
void boxes_on_flat_ground(benchmark::State& state) {
  BenchSession scene;
  build_ground(scene, [](float, float) { return 0.0f; });
  for (int i = 0; i < 1000; ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_box " + id + " 1 1 1");
    scene.run("set_position " + id + " " + real(static_cast<float>(i % 25) * 1.5f - 18) + " 0.6 " +
              real(static_cast<float>(i / 25) * 1.5f - 30));
  }
  double peak = 0;
  std::string failure = settle(scene, 100, &peak);
  time_updates(state, scene, peak, failure);
}
BENCHMARK(boxes_on_flat_ground)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

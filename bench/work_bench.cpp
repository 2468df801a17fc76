// Scenes whose work used to grow with what a geom's box covers or with the square of the scenery,
// stepped by "update" through the plug-in: one body on the finest ground, static boxes in one spot
// and boxes larger than the hash space's largest cell, huge boxes cut by a million-triangle mesh,
// and every collision callback run for every ray contact. Each reports the heap's peak growth
// during an update (peak_MB) and the slowest update timed (slowest_ms).
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/mesh_text.h"
#include "bench/timed_updates.h"
#include "tools/script/terrain_files.h"

namespace phys {
namespace {

std::string real(float value) { return std::to_string(value); }

// The finest ground the command accepts: 4097 x 4097 samples a game unit apart (1/128 of a world
// unit) over the game's noise terrain, heights 0 to 64 game units (0 to 0.5 world units).
void build_finest_ground(BenchSession& scene) {
  scene.session->game.set_terrain(noise_terrain(64, 7));
  scene.run("build_ground 4096 4096 1");
}

// The shapes of state.range(0): spheres of radius 5, 10 and 20, a capsule of radius 0.5 and
// length 30 lying along Z, boxes of 10 x 1 x 10 and 20 x 1 x 20 tilted by 0.05 and 0.03.
struct GroundShape {
  const char* shape;
  float bottom;  // the body's lowest point below its centre
};
constexpr GroundShape k_ground_shapes[] = {
    {"set_shape_sphere 1 5", 5},        {"set_shape_sphere 1 10", 10},
    {"set_shape_sphere 1 20", 20},      {"set_shape_capsule 1 0.5 30", 0.5f},
    {"set_shape_box 1 10 1 10", 0.75f}, {"set_shape_box 1 20 1 20", 0.8f},
};

// One body of the shape on the finest ground. state.range(1): 0, dropped with its lowest point
// at the middle height of the ground (the first 10 updates timed); 1, at rest after 2 seconds
// (not timed); 2, sunk with its centre at the ground's middle height, cutting into a huge area.
void body_on_finest_ground(benchmark::State& state) {
  BenchSession scene;
  build_finest_ground(scene);
  const GroundShape& shape = k_ground_shapes[state.range(0)];
  scene.run("create_body 1");
  scene.run(shape.shape);
  if (state.range(0) == 4) scene.run("set_rotation 1 0.05 0 0.05");
  if (state.range(0) == 5) scene.run("set_rotation 1 0.03 0 0.03");
  float centre = state.range(1) == 2 ? 0.25f : 0.25f + shape.bottom;
  scene.run("set_position 1 0 " + real(centre) + " 0");
  double peak = 0;
  std::string failure = state.range(1) == 1 ? settle(scene, 100, &peak) : std::string();
  time_updates(state, scene, peak, failure);
}
BENCHMARK(body_on_finest_ground)
    ->ArgNames({"shape", "rest"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// state.range(0) static boxes: state.range(1) 0, unit boxes in one spot, every pair of them
// overlapping; 1, boxes 2000 x 0.1 x 0.1 (larger than the hash space's largest cell, 1024) side
// by side 0.5 apart, never touching; state.range(2) unit box bodies dropped among them.
void static_boxes(benchmark::State& state) {
  BenchSession scene;
  bool oversized = state.range(1) == 1;
  for (int64_t i = 0; i < state.range(0); ++i) {
    std::string id = std::to_string(i + 1);
    if (!oversized) {
      scene.run("create_geom_box " + id + " 1 1 1");
      continue;
    }
    scene.run("create_geom_box " + id + " 2000 0.1 0.1");
    scene.run("set_geom_position " + id + " 0 " + real(static_cast<float>(i / 2000) * 0.5f) + " " +
              real(static_cast<float>(i % 2000) * 0.5f - 500));
  }
  for (int64_t i = 0; i < state.range(2); ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_box " + id + " 1 1 1");
    scene.run("set_position " + id + " " + real(static_cast<float>(i % 10) * 0.1f) + " " +
              real(static_cast<float>(i / 10) * 0.1f) + " 0");
  }
  time_updates(state, scene);
}
BENCHMARK(static_boxes)
    ->ArgNames({"boxes", "oversized", "bodies"})
    ->Args({20000, 0, 0})
    ->Args({150000, 0, 0})
    ->Args({150000, 0, 100})
    ->Args({20000, 1, 0})
    ->Args({150000, 1, 0})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// 100 box bodies of 1e5 x 1 x 1e5 at the heights of a mesh of a million triangles (a terrain grid
// 500 x 250 units), each cutting all of it.
void huge_boxes_through_a_huge_mesh(benchmark::State& state) {
  BenchSession scene;
  std::string mesh = scene.run(million_triangle_text());
  scene.run("create_geom_trimesh 1 " + mesh);
  for (int i = 0; i < 100; ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_box " + id + " 100000 1 100000");
    scene.run("set_position " + id + " 0 " + real(0.2f + static_cast<float>(i) * 0.01f) + " 0");
  }
  time_updates(state, scene);
}
BENCHMARK(huge_boxes_through_a_huge_mesh)->Iterations(5)->Unit(benchmark::kMillisecond);

// 256 callback registrations (each runs one "get_lc_b1" in the game) and 10,000 kept rays cast
// down through a static floor, each recording a contact in every update.
void callbacks_of_ray_contacts(benchmark::State& state) {
  BenchSession scene;
  scene.run("create_geom_box 1 400 1 400");
  scene.run("set_geom_position 1 0 -0.5 0");
  for (int handle = 1; handle <= 256; ++handle) {
    scene.session->game.add_callback_line(static_cast<game::Handle>(handle), "phys: get_lc_b1");
    scene.run("register_on_collision " + std::to_string(handle));
  }
  for (int i = 0; i < 10000; ++i) {
    scene.run("create_ray " + std::to_string(i + 1) + " " + real(static_cast<float>(i % 100) - 50) +
              " 2 " + real(static_cast<float>(i / 100) - 50) + " 0 -1 0 5");
  }
  time_updates(state, scene);
}
BENCHMARK(callbacks_of_ray_contacts)->Iterations(10)->Unit(benchmark::kMillisecond);

// Ten unit boxes resting in a row on a static floor and 10,000 kept rays whose boxes cover the
// row: the rays' pairs no longer take the pairs that hold the boxes up.
void boxes_beside_ten_thousand_rays(benchmark::State& state) {
  BenchSession scene;
  scene.run("create_geom_box 1 100 1 100");
  scene.run("set_geom_position 1 0 -0.5 0");
  for (int i = 0; i < 10; ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("create_body " + id);
    scene.run("set_shape_box " + id + " 1 1 1");
    scene.run("set_position " + id + " " + std::to_string(2 * i - 9) + " 0.5 0");
  }
  for (int i = 0; i < 10000; ++i) {
    scene.run("create_ray " + std::to_string(i + 1) + " -10 " + real(0.1f + 0.0001f * i) +
              " 0 1 0 0 20");
  }
  double peak = 0;
  std::string failure = settle(scene, 50, &peak);
  time_updates(state, scene, peak, failure);
  for (int i = 1; i <= 10; ++i) {
    float x = 0, y = 0, z = 0;
    std::sscanf(scene.run("get_position " + std::to_string(i)).c_str(), "%f %f %f", &x, &y, &z);
    if (!(y > 0.45f)) state.SkipWithError(("box " + std::to_string(i) + " left its floor").c_str());
  }
}
BENCHMARK(boxes_beside_ten_thousand_rays)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

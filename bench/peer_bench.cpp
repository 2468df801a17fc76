// The goal benchmarks against Bullet (bench/bullet_scenes.h): the same scenes as goal_bench.cpp's,
// each stepped or tested by the plug-in and by Bullet in turn within one run (bench/interleaved.h),
// so that scripts/bench prints our ratio to Bullet beside our ratio to raw ODE.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/box_scenes.h"
#include "bench/bullet_scenes.h"
#include "bench/interleaved.h"
#include "bench/resting_bodies.h"
#include "tools/script/terrain_files.h"

namespace phys {
namespace {

// "update 0.02" of BoxDrop through the command path against a step of the same scene in Bullet,
// over 100 steps of boxes falling, landing and resting; state.range(1) is Bullet's solver
// iterations (20 as ODE's QuickStep here, 10 its default).
void goal_bullet_update(benchmark::State& state) {
  BoxDrop drop{static_cast<int>(state.range(0)), 0};
  CommandBoxScene commands(drop);
  BulletBoxScene bullet(drop, static_cast<int>(state.range(1)));
  run_interleaved(
      state, 1, state.range(1) == 20 ? "ratio<=1.0" : "reported", [&] { commands.step(); },
      [&] { bullet.step(); }, [] {});
}
BENCHMARK(goal_bullet_update)
    ->ArgNames({"boxes", "iterations"})
    ->Args({1000, 20})
    ->Args({1000, 10})
    ->Args({10000, 20})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The ray of RestingBodies over state.range(0) boxes, the plug-in's "test_ray_against_world"
// through the whole host path against Bullet's closest-hit ray test; with state.range(1) each
// test is the first after a step of both worlds (the steps not timed).
void goal_bullet_ray_test(benchmark::State& state) {
  int boxes = static_cast<int>(state.range(0));
  bool after_step = state.range(1) != 0;
  RestingBodies ours(boxes);
  BulletRestingBodies bullet(boxes);
  btVector3 hit;
  run_interleaved(
      state, after_step ? 1 : 256, "reported",
      [&] { benchmark::DoNotOptimize(ours.session->call("phys: test_ray_against_world 1")); },
      [&] { benchmark::DoNotOptimize(bullet.ray(&hit)); },
      [&] {
        if (!after_step) return;
        ours.session->call("phys: update 0.02");
        bullet.world.step();
      });
}
BENCHMARK(goal_bullet_ray_test)
    ->ArgNames({"boxes", "after_step"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(200);

// A dynamic box of 50 x 1 x 50 resting on rough terrain (every sample an unrelated height of 0
// to 0.5 world units, 0.25 apart, 513 x 513 samples): "update" against a Bullet step with the
// same samples as a heightfield, after 100 steps of settling in each.
void goal_bullet_box_on_heightfield(benchmark::State& state) {
  Terrain terrain = noise_terrain(64, 7);
  BenchSession ours;
  ours.session->game.set_terrain(terrain);
  ours.run("build_ground 16384 16384 32");
  ours.run("create_body 1");
  ours.run("set_shape_box 1 50 1 50");
  ours.run("set_position 1 0 1.2 0");
  constexpr int k_samples = 513;
  std::vector<float> heights(k_samples * k_samples);
  for (int row = 0; row < k_samples; ++row) {
    for (int column = 0; column < k_samples; ++column) {
      float x = -8192.0f + 32.0f * static_cast<float>(column);
      float y = -8192.0f + 32.0f * static_cast<float>(row);
      heights[row * k_samples + column] = terrain(x, y) / 128.0f;
    }
  }
  BulletWorld bullet(20);
  BulletGround ground(bullet, std::move(heights), k_samples, k_samples, 0.25f);
  bullet.add(std::make_unique<btBoxShape>(btVector3(25, 0.5f, 25)), 1, btVector3(0, 1.2f, 0));
  for (int i = 0; i < 100; ++i) {
    ours.run("update 0.02");
    bullet.step();
  }
  run_interleaved(
      state, 1, "reported", [&] { ours.run("update 0.02"); }, [&] { bullet.step(); }, [] {});
}
BENCHMARK(goal_bullet_box_on_heightfield)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

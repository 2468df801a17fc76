// Ray tests and the terrain ground. A ray test through the whole command path (host string, hook,
// dispatch, the ray against the space, reply string) against the collide pass of the whole space
// that a ray test could also run, in the same run, over 10 to 10000 bodies resting on the ground;
// and "build_ground" against the host calls of its sampling alone.
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/interleaved.h"
#include "bench/resting_bodies.h"
#include "physics/ray_test.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

void ray_test_command_path(benchmark::State& state) {
  RestingBodies scene(static_cast<int>(state.range(0)));
  if (scene.run("test_ray_against_world 1") == "no col")
    state.SkipWithError("the ray hits nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1"));
  }
}
BENCHMARK(ray_test_command_path)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// The first ray test after each "update" (the update not timed), whole and in parts: the command
// path, the test without it (`test_ray_against_world`), and the ray index's walk alone
// (`candidates`, part 2, and part 3 after reading 64 MB as well, as the game's own work between a
// step and a ray test would).
void ray_test_after_update(benchmark::State& state) {
  RestingBodies scene(static_cast<int>(state.range(0)));
  PhysicsContext& ctx = scene.session->ctx;
  RayIndex& index = parts_of(ctx).ray_index;
  RaySegment segment{{0.1f, 5, 0.1f}, {0, -1, 0}, 10, 0.002f};
  std::vector<uint64_t> other_work(state.range(1) == 3 ? (64u << 20) / 8 : 0, 1);
  std::vector<double> times;
  for (auto _ : state) {
    scene.session->call("phys: update 0.02");
    uint64_t sum = 0;
    for (uint64_t& word : other_work) sum += word++;
    benchmark::DoNotOptimize(sum);
    auto start = std::chrono::steady_clock::now();
    switch (state.range(1)) {
      case 0:
        benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1"));
        break;
      case 1: benchmark::DoNotOptimize(test_ray_against_world(ctx, 1)); break;
      default: benchmark::DoNotOptimize(index.candidates(segment).size());
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    times.push_back(elapsed.count() * 1e9);
  }
  // The mean above takes the tests that lost their core to another process; the median does not.
  state.counters["median_ns"] = median(times);
}
BENCHMARK(ray_test_after_update)
    ->ArgNames({"boxes", "part"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({10000, 3})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// The ray's pairs found by a collide pass of the whole space, which walks every overlapping pair
// of the world and lets the near callback pick out the ray's.
void ray_test_full_space_pass(benchmark::State& state) {
  RestingBodies scene(static_cast<int>(state.range(0)));
  PhysicsContext& context = scene.session->ctx;
  ContextParts ctx = parts_of(context);
  for (auto _ : state) {
    ctx.ray_test.ray = ctx.rays.at(1);
    ctx.ray_test.hit = false;
    dSpaceCollide(ctx.space, &context, ray_near_callback);
    benchmark::DoNotOptimize(ctx.ray_test.hit);
  }
  if (!ctx.ray_test.hit) state.SkipWithError("the ray hits nothing");
}
BENCHMARK(ray_test_full_space_pass)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

// One ray across the flat default ground, diagonally and a little downwards, meeting the ground
// after `length` world units: a line-of-sight probe across the map.
void ray_test_across_the_ground(benchmark::State& state) {
  RestingBodies scene(0);
  float length = static_cast<float>(state.range(0));
  // Along (1, -0.1, 1): from height 0.1 x `across` to the ground, `across` along X and Z each.
  float across = length / std::sqrt(2.01f);
  std::string corner = std::to_string(-across / 2);
  scene.run("create_ray 2 " + corner + " " + std::to_string(0.1f * across) + " " + corner +
            " 1 -0.1 1 " + std::to_string(length * 1.01f));
  if (scene.run("test_ray_against_world 2") == "no col")
    state.SkipWithError("the ray hits nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 2"));
  }
}
BENCHMARK(ray_test_across_the_ground)->Arg(2)->Arg(10)->Arg(40)->Arg(120);

// "update" of a world with the ground and nothing else, and with one such ray 120 long kept in it:
// the collide pass meets the ray with the ground on every step.
void update_with_a_ray_across_the_ground(benchmark::State& state) {
  RestingBodies scene(0);
  scene.run("remove_ray 1");
  if (state.range(0) != 0) scene.run("create_ray 2 -42.3 8.46 -42.3 1 -0.1 1 121.2");
  for (auto _ : state) benchmark::DoNotOptimize(scene.session->call("phys: update 0.02"));
}
BENCHMARK(update_with_a_ray_across_the_ground)->ArgName("ray")->Arg(0)->Arg(1);

// "build_ground" with its initial values: 513 x 513 samples, each one location move and one height
// query, then the heightfield (replacing the previous one).
void build_ground_command(benchmark::State& state) {
  RestingBodies scene(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.session->call("phys: build_ground 16384 16384 32"));
  }
  state.counters["host calls"] = 2 * 513 * 513;
}
BENCHMARK(build_ground_command)->Unit(benchmark::kMillisecond);

// The same 263,169 moves and height queries through the host operations, and nothing else.
void build_ground_host_calls_alone(benchmark::State& state) {
  RestingBodies scene(0);
  PhysicsContext& context = scene.session->ctx;
  ContextParts ctx = parts_of(context);
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < 513; ++i) {
      for (int j = 0; j < 513; ++j) {
        sum += host_terrain_height(ctx.host, ctx.host_location, -8192.0f + i * 32.0f,
                                   8192.0f - j * 32.0f);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(build_ground_host_calls_alone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

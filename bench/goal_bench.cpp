// The goal benchmarks that scripts/bench runs: each times the plug-in and a reference doing the
// same work in turn within one run (bench/interleaved.h) and reports ours, the reference, their
// ratio and the goal.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/box_scenes.h"
#include "bench/interleaved.h"
#include "bench/mesh_text.h"
#include "bench/resting_bodies.h"
#include "command/dispatch.h"
#include "physics/ray_test.h"

namespace phys {
namespace {

// dispatch_command of the text against the reference, 256 calls a batch; the host strings that
// the replies make are collected between batches, as the host does after a script line.
template <typename Reference>
void dispatch_against(benchmark::State& state, BenchSession& scene, const char* text,
                      Reference&& reference) {
  PhysicsContext& ctx = scene.session->ctx;
  size_t strings = scene.session->game.string_count();
  run_interleaved(
      state, 256, "ratio<=0.3", [&] { benchmark::DoNotOptimize(dispatch_command(ctx, text)); },
      reference, [&] { scene.session->game.collect_strings(strings); });
}

// Positions a body shows: simulation-like values with six significant decimals, short ones that a
// script sets, and the origin.
constexpr float k_long_position[3] = {-24.000004f, 0.499998f, 123.456787f};
constexpr float k_short_position[3] = {1.5f, -2.25f, 3.125f};
constexpr float k_zero_position[3] = {0, 0, 0};

// "get_position 1" through dispatch_command against what a direct caller does for the same reply:
// atoi of the id, the same lookup in the body table, dBodyGetPosition and snprintf.
void goal_get_position(benchmark::State& state, const float* position) {
  BenchSession scene;
  scene.run("create_body 1");
  scene.run("set_shape_box 1 1 1 1");
  ContextParts ctx = parts_of(scene.session->ctx);
  dBodySetPosition(ctx.bodies.at(1).body, position[0], position[1], position[2]);
  char reply[108];
  dispatch_against(state, scene, "get_position 1", [&] {
    const char* argument = "1";
    benchmark::DoNotOptimize(argument);
    auto found = ctx.bodies.find(std::atoi(argument));
    const dReal* p = dBodyGetPosition(found->second.body);
    std::snprintf(reply, sizeof reply, "%f %f %f", p[0], p[1], p[2]);
    benchmark::DoNotOptimize(reply);
  });
}
BENCHMARK_CAPTURE(goal_get_position, long, k_long_position)->MinTime(1.0);
BENCHMARK_CAPTURE(goal_get_position, short, k_short_position)->MinTime(1.0);
BENCHMARK_CAPTURE(goal_get_position, zero, k_zero_position)->MinTime(1.0);

// "get_last_contact_info" through dispatch_command against snprintf of the same nine numbers.
void goal_get_last_contact_info(benchmark::State& state) {
  BenchSession scene;
  LastContact& c = parts_of(scene.session->ctx).last_contact;
  c.side1 = {nullptr, true, true, 17, 0};
  c.side2 = {nullptr, true, true, 4211, 3};
  const float values[7] = {-24.000004f, 0.499998f,  123.456787f, 0.000012f,
                           0.999999f,   -0.001234f, 0.012345f};
  for (int k = 0; k < 3; ++k) c.position[k] = values[k];
  for (int k = 0; k < 3; ++k) c.normal[k] = values[3 + k];
  c.depth = values[6];
  char reply[108];
  dispatch_against(state, scene, "get_last_contact_info", [&] {
    std::snprintf(reply, sizeof reply, "%u %u %f %f %f %f %f %f %f", 17u, 4211u, c.position[0],
                  c.position[1], c.position[2], c.normal[0], c.normal[1], c.normal[2], c.depth);
    benchmark::DoNotOptimize(reply);
  });
}
BENCHMARK(goal_get_last_contact_info)->MinTime(1.0);

// The pairs of ray 1 found by a collide pass of the whole space, which walks every overlapping
// pair of the world and lets the near callback pick out the ray's.
void full_space_pass(PhysicsContext& context) {
  ContextParts ctx = parts_of(context);
  ctx.ray_test.ray = ctx.rays.at(1);
  ctx.ray_test.hit = false;
  dSpaceCollide(ctx.space, &context, ray_near_callback);
  benchmark::DoNotOptimize(ctx.ray_test.hit);
}

// The ray test through the whole command path against the full-space pass that finds the ray's
// pairs by colliding the whole space, over `count` boxes resting on the ground.
void goal_ray_test(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  RestingBodies scene(count);
  PhysicsContext& ctx = scene.session->ctx;
  if (scene.run("test_ray_against_world 1") == "no col") {
    state.SkipWithError("the ray hits nothing");
  }
  std::string goal = count >= 10000 ? "ours<=2000ns,ratio<=0.002" : "ours<=3000ns";
  run_interleaved(
      state, 16, goal,
      [&] { benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1")); },
      [&] { full_space_pass(ctx); });
}
BENCHMARK(goal_ray_test)->ArgName("boxes")->Arg(1000)->Arg(10000)->MinTime(1.0);

// The first ray test after each "update" (the update itself not timed), against the same
// full-space pass after its own "update".
void goal_ray_test_after_update(benchmark::State& state) {
  RestingBodies scene(static_cast<int>(state.range(0)));
  PhysicsContext& ctx = scene.session->ctx;
  std::string goal = state.range(0) >= 10000 ? "ours<=6000ns" : "ours<=3000ns";
  run_interleaved(
      state, 1, goal,
      [&] { benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1")); },
      [&] { full_space_pass(ctx); }, [&] { scene.session->call("phys: update 0.02"); });
}
BENCHMARK(goal_ray_test_after_update)->ArgName("boxes")->Arg(1000)->MinTime(1.0);
BENCHMARK(goal_ray_test_after_update)->ArgName("boxes")->Arg(10000)->Iterations(60);

// "update 0.02" through the command path against the same world stepped by raw ODE calls, one
// step of each in turn over 100 steps of boxes falling, landing and resting.
void goal_update(benchmark::State& state) {
  BoxDrop drop{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  CommandBoxScene commands(drop);
  DirectBoxScene direct(drop, plugin_contact_surface());
  run_interleaved(
      state, 1, "ratio<=1.0", [&] { commands.step(); }, [&] { direct.step(); });
}
BENCHMARK(goal_update)
    ->ArgNames({"boxes", "rays"})
    ->Args({1000, 0})
    ->Args({1000, 1000})
    ->Args({10000, 0})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// "update 0.02" of 1000 boxes resting on a floor with sleeping on and every box asleep, against
// the same world awake, one step of each in turn. Two sessions in one process: each is built while
// it is the one the game's hook serves, and then stepped through dispatch_command with its own
// context.
void goal_update_sleeping(benchmark::State& state) {
  BoxDrop drop{static_cast<int>(state.range(0)), 0};
  CommandBoxScene awake(drop);
  for (int i = 0; i < 150; ++i) awake.step();
  CommandBoxScene asleep(drop);
  asleep.run("set_sleeping 1 0.5 0.2 0.2");
  for (int i = 0; i < 150; ++i) asleep.step();
  for (const WorldBody& entry : parts_of(asleep.session->ctx).world_bodies.list()) {
    if (dBodyIsEnabled(entry.body)) {
      state.SkipWithError("a box is still awake");
      return;
    }
  }
  auto step = [](CommandBoxScene& scene) {
    size_t strings = scene.session->game.string_count();
    benchmark::DoNotOptimize(dispatch_command(scene.session->ctx, "update 0.02"));
    scene.session->game.collect_strings(strings);
  };
  run_interleaved(
      state, 1, "ratio<=0.2", [&] { step(asleep); }, [&] { step(awake); });
}
BENCHMARK(goal_update_sleeping)
    ->ArgName("boxes")
    ->Arg(1000)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// "load_trimesh" of a million triangles as a host string through the whole host path (the game's
// string, the hook, dispatch, the loader, the reply) against tinyobjloader reading the same text
// from memory.
void goal_load_trimesh(benchmark::State& state) {
  const std::string host_string = "phys: " + million_triangle_text();
  std::string_view text = std::string_view(million_triangle_text()).substr(k_mesh_text_start);
  BenchSession scene;
  ContextParts ctx = parts_of(scene.session->ctx);
  TinyObjMesh theirs;
  std::string reply;
  run_interleaved(
      state, 1, "ratio<=0.25",
      [&] { benchmark::DoNotOptimize(reply = scene.session->call(host_string)); },
      [&] { benchmark::DoNotOptimize((theirs = read_with_tinyobjloader(text)).ok); },
      [&] {
        // Freeing what either side built is not timed; the library's byte count goes with it, so
        // every round loads the mesh rather than meeting the library's cap.
        if (reply == "-1") state.SkipWithError("load_trimesh replied -1");
        ctx.meshes.retire_all();
        theirs = TinyObjMesh{};
      });
}
BENCHMARK(goal_load_trimesh)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

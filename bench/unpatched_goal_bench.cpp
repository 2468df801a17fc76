// The goal benchmark against Debian's ODE as it comes (scripts/setup bench builds it with our
// floating-point flags): "update 0.02" of the box scene through the plug-in on our ODE against the
// same scene stepped by direct calls of Debian's, one step of each in turn in one program.
#include <benchmark/benchmark.h>

#include "bench/box_scenes.h"
#include "bench/interleaved.h"
#include "bench/unpatched_box_scene.h"

namespace phys {
namespace {

void goal_update_against_debian_ode(benchmark::State& state) {
  BoxDrop drop{static_cast<int>(state.range(0)), 0};
  CommandBoxScene commands(drop);
  dSurfaceParameters surface = plugin_contact_surface();
  phys_unpatched_box_scene* debian =
      phys_unpatched_box_scene_create(drop.boxes, drop.rays, &surface);
  run_interleaved(
      state, 1, "ratio<=0.85", [&] { commands.step(); },
      [&] { phys_unpatched_box_scene_step(debian); });
  phys_unpatched_box_scene_destroy(debian);
}
BENCHMARK(goal_update_against_debian_ode)
    ->ArgName("boxes")
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

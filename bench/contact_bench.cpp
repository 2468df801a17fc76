// 1000 boxes falling onto a large static box: "update" through the command path against the same
// scene stepped by direct ODE calls in the same run.
#include <ctime>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/box_scenes.h"
#include "bench/interleaved.h"
#include "physics/ode_types.h"

namespace phys {
namespace {

constexpr int k_steps = 100;  // 2 seconds: falling, landing, resting
constexpr BoxDrop k_drop{1000, 0};

// Each iteration builds a fresh scene (not timed) and times k_steps steps of it.
void update_through_commands(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<CommandBoxScene>(k_drop);
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) scene->step();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(update_through_commands)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void update_by_direct_ode_calls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<DirectBoxScene>(k_drop, plugin_contact_surface());
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) scene->step();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(update_by_direct_ode_calls)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both scenes in one loop, a step of one and then a step of the other, so that the load of a
// shared machine falls on both alike; the counter "ratio" is the command path's time over the
// direct calls' time.
void update_command_path_over_direct_calls(benchmark::State& state) {
  double command_seconds = 0, direct_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto commands = std::make_unique<CommandBoxScene>(k_drop);
    auto direct = std::make_unique<DirectBoxScene>(k_drop, plugin_contact_surface());
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) {
      double start = thread_seconds();
      commands->step();
      double middle = thread_seconds();
      direct->step();
      direct_seconds += thread_seconds() - middle;
      command_seconds += middle - start;
    }
    state.PauseTiming();
    commands.reset();
    direct.reset();
    state.ResumeTiming();
  }
  state.counters["command_ms"] = command_seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["direct_ms"] = direct_seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = command_seconds / direct_seconds;
}
BENCHMARK(update_command_path_over_direct_calls)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace
}  // namespace phys

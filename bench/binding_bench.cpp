// The cost of the synchronisation after every step: "update" with 1000 unit-bound bodies at rest
// against 1000 moving ones, with the host calls and allocations it makes. Its own program, because
// it counts every allocation of the process.
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "binding/sync_bound_bodies.h"
#include "physics/ode_types.h"
#include "tools/physim/plugin_session.h"

namespace {
uint64_t g_allocations = 0;
}  // namespace

// Replacements of the global allocation functions that count. Kept out of line: inlined, GCC
// takes the free() in delete for a mismatch with the new it was paired with.
__attribute__((noinline)) void* operator new(size_t size) {
  ++g_allocations;
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* memory) noexcept { std::free(memory); }
__attribute__((noinline)) void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace phys {
namespace {

constexpr int k_bodies = 1000;

// 1000 bodies without shapes (so no contacts), each bound to a unit of its own, in a world without
// gravity and without damping: a body moves only when it is given a velocity, and then keeps it.
// Every unit has been placed once.
struct BoundScene : BenchSession {
  explicit BoundScene(bool moving) {
    dWorldSetGravity(parts_of(session->ctx).world, 0, 0, 0);
    for (int i = 1; i <= k_bodies; ++i) {
      std::string id = std::to_string(i);
      session->game.units().add(static_cast<game::Handle>(i), 0, 0, {"Root"}, {});
      session->run("create_body " + id);
      session->run("set_position " + id + " " + std::to_string(i % 32) + " 1 " +
                   std::to_string(i / 32));
      session->run("assign_unit " + id + " " + id);
      session->run("set_body_damping " + id + " 0 0");
      if (moving) session->run("set_linear_vel " + id + " 1 0 0.5");
    }
    session->run("update 0.02");
  }

  uint64_t host_calls() {
    game::Game& g = session->game;
    return g.units().objects_looked_up + g.units().unit_moves + g.location_moves + g.height_queries;
  }
};

// "update" as a script sends it: the whole command path, the step and the synchronisation.
void update_with_1000_bound_bodies(benchmark::State& state) {
  BoundScene scene(state.range(0) != 0);
  uint64_t calls = scene.host_calls();
  for (auto _ : state) benchmark::DoNotOptimize(scene.session->call("phys: update 0.02"));
  state.counters["host_calls_per_update"] = benchmark::Counter(
      static_cast<double>(scene.host_calls() - calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(update_with_1000_bound_bodies)->ArgName("moving")->Arg(0)->Arg(1);

// The synchronisation alone, after every body has moved 0.02 world units (or none).
void sync_of_1000_bound_bodies(benchmark::State& state) {
  bool moving = state.range(0) != 0;
  BoundScene scene(false);
  PhysicsContext& ctx = scene.session->ctx;
  uint64_t calls = scene.host_calls();
  uint64_t allocations = 0;
  float shift = 0.02f;
  for (auto _ : state) {
    state.PauseTiming();
    if (moving) {
      for (auto& [id, record] : parts_of(ctx).bodies) {
        const dReal* p = dBodyGetPosition(record.body);
        dBodySetPosition(record.body, p[0] + shift, p[1], p[2]);
      }
      shift = -shift;
    }
    uint64_t before = g_allocations;
    state.ResumeTiming();
    sync_bound_bodies(ctx);
    allocations += g_allocations - before;
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["host_calls_per_sync"] =
      benchmark::Counter(static_cast<double>(scene.host_calls() - calls) / iterations);
  state.counters["allocations_per_sync"] =
      benchmark::Counter(static_cast<double>(allocations) / iterations);
}
BENCHMARK(sync_of_1000_bound_bodies)->ArgName("moving")->Arg(0)->Arg(1);

}  // namespace
}  // namespace phys

// What lockstep costs: the floating-point state switched around every command, and the world
// digest of 1000 bodies.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/interleaved.h"
#include "command/dispatch.h"
#include "host/float_control.h"
#include "physics/world_digest.h"
#include "tools/script/hostile_float.h"

namespace phys {
namespace {

// The host's state, hostile or not, for as long as it lives.
class HostState {
 public:
  explicit HostState(bool hostile) : before_(read_float_control()) {
    if (!hostile) return;
    write_mxcsr(k_hostile_float_control.mxcsr);
    write_x87(k_hostile_float_control.x87);
  }
  ~HostState() {
    write_mxcsr(before_.mxcsr);
    write_x87(before_.x87);
  }

 private:
  FloatControl before_;
};

// One command's save, set and restore: the state taken and the plug-in's set at its start, the
// host's given back before the reply's conversion. `hostile`: the host leaves flush-to-zero,
// denormals-are-zero and rounding toward zero set, so the plug-in writes both registers twice.
void float_scope_of_a_command(benchmark::State& state) {
  HostState host(state.range(0) != 0);
  for (auto _ : state) {
    PluginFloatScope command;
    benchmark::ClobberMemory();
    PluginFloatScope::end_innermost();
  }
}
BENCHMARK(float_scope_of_a_command)->ArgName("hostile")->Arg(0)->Arg(1);

// The switch around one call into the host inside a command (a unit move, a terrain sample).
void float_scope_of_a_host_call(benchmark::State& state) {
  HostState host(state.range(0) != 0);
  PluginFloatScope command;
  for (auto _ : state) {
    HostFloatScope call;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(float_scope_of_a_host_call)->ArgName("hostile")->Arg(0)->Arg(1);

// The same command dispatched in blocks with the scope around each call, as the hook does, and
// without, one block after the other so that the load of the machine falls on both alike. The
// counter "scope_ns" is what the scope adds to one command amid the command's own work.
// `hostile` as above (the side without the scope then computes in the hostile state).
void float_scope_in_the_command_path(benchmark::State& state, const char* text) {
  constexpr int k_block = 256;
  BenchSession bench;
  HostState host(state.range(0) != 0);
  bench.run("create_body 1");
  PhysicsContext& ctx = bench.session->ctx;
  double with_scope = 0, without = 0;
  for (auto _ : state) {
    double start = thread_seconds();
    for (int i = 0; i < k_block; ++i) {
      PluginFloatScope scope;
      benchmark::DoNotOptimize(dispatch_command(ctx, text));
    }
    double middle = thread_seconds();
    for (int i = 0; i < k_block; ++i) benchmark::DoNotOptimize(dispatch_command(ctx, text));
    without += thread_seconds() - middle;
    with_scope += middle - start;
  }
  double calls = static_cast<double>(state.iterations()) * k_block;
  state.counters["with_ns"] = with_scope * 1e9 / calls;
  state.counters["without_ns"] = without * 1e9 / calls;
  state.counters["scope_ns"] = (with_scope - without) * 1e9 / calls;
}
// Only with the host's state alike: in a hostile one the side without the scope would print the
// reals with other arithmetic.
BENCHMARK_CAPTURE(float_scope_in_the_command_path, get_position, "get_position 1")
    ->ArgName("hostile")
    ->Arg(0);
BENCHMARK_CAPTURE(float_scope_in_the_command_path, unknown, "no_such_command 1 2 3")
    ->ArgName("hostile")
    ->Arg(0)
    ->Arg(1);

// 1000 unit boxes in a 25 by 40 grid on a static floor, after 50 steps (a few of them resting,
// the rest still falling), and a joint.
struct ThousandBodies : BenchSession {
  ThousandBodies() {
    run("create_geom_box 1 200 1 200");
    run("set_geom_position 1 0 -0.5 0");
    for (int i = 0; i < 1000; ++i) {
      std::string id = std::to_string(i + 1);
      run("create_body " + id);
      run("set_shape_box " + id + " 1 1 1");
      run("set_position " + id + " " + std::to_string((i % 25) * 1.5 - 18) + " " +
          std::to_string(0.625 + (i % 7) * 2) + " " + std::to_string((i / 25) * 1.5 - 30));
    }
    run("create_ball_joint 1 2");
    for (int i = 0; i < 50; ++i) run("update 0.02");
  }
};

void world_digest_of_1000_bodies(benchmark::State& state) {
  ThousandBodies scene;
  for (auto _ : state) benchmark::DoNotOptimize(world_digest(scene.session->ctx));
}
BENCHMARK(world_digest_of_1000_bodies)->Unit(benchmark::kMicrosecond);

// The same world where every body's state has more for the digest to read: a rotation given
// and a force added since the last step, and a binding with an offset.
void world_digest_of_1000_turned_pushed_and_bound_bodies(benchmark::State& state) {
  ThousandBodies scene;
  for (int i = 0; i < 1000; ++i) {
    std::string id = std::to_string(i + 1);
    scene.run("set_rotation " + id + " 0.1 0.2 0.3");
    scene.run("add_force " + id + " 0 1 0");
    scene.run("assign_unit " + id + " " + std::to_string(1000 + i));
    scene.run("set_offset " + id + " 0 1 0");
  }
  for (auto _ : state) benchmark::DoNotOptimize(world_digest(scene.session->ctx));
}
BENCHMARK(world_digest_of_1000_turned_pushed_and_bound_bodies)->Unit(benchmark::kMicrosecond);

void get_world_digest_command_of_1000_bodies(benchmark::State& state) {
  ThousandBodies scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.session->call("phys: get_world_digest"));
}
BENCHMARK(get_world_digest_command_of_1000_bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace phys

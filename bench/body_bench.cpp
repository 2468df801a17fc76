// Body commands through the whole command path (host string, hook, dispatch, handler, reply
// string) against the same ODE calls made directly, with the C library reading the numbers and
// printing the reply, in the same run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "physics/ode_types.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

// A plug-in over a simulated game with diagnostics silenced and body 1, a unit box, in the world
// at a simulation-like place (six decimals that a body in flight shows).
struct BodyScene : BenchSession {
  BodyScene() {
    run("create_body 1");
    run("set_shape_box 1 1 1 1");
    dBodySetPosition(body(1), -24.000004f, 0.499998f, 123.456787f);
  }
  // The body looked up in the plug-in's table, as the command path does for each call.
  dBodyID body(int body_id) const {
    return parts_of(session->ctx).bodies.find(body_id)->second.body;
  }
};

void command_path(benchmark::State& state, const char* host_string) {
  BodyScene scene;
  for (auto _ : state) benchmark::DoNotOptimize(scene.session->call(host_string));
}
BENCHMARK_CAPTURE(command_path, set_position, "phys: set_position 1 1.5 -2.25 3.125");
BENCHMARK_CAPTURE(command_path, get_position, "phys: get_position 1");
BENCHMARK_CAPTURE(command_path, add_force, "phys: add_force 1 0.5 9.8 -0.25");

// The baseline reads the same argument text: the id and the reals after it, blank-separated.
const char* next_token(const char* text) {
  const char* blank = std::strchr(text, ' ');
  return blank ? blank + 1 : "";
}

// atoi for the id, the body's lookup, atof narrowed to float for three reals, then one ODE setter.
void direct_three_reals(benchmark::State& state, void (*set)(dBodyID, dReal, dReal, dReal),
                        const char* arguments) {
  BodyScene scene;
  for (auto _ : state) {
    const char* p = arguments;
    benchmark::DoNotOptimize(p);
    int id = std::atoi(p);
    float x = static_cast<float>(std::atof(p = next_token(p)));
    float y = static_cast<float>(std::atof(p = next_token(p)));
    float z = static_cast<float>(std::atof(next_token(p)));
    set(scene.body(id), x, y, z);
  }
}
BENCHMARK_CAPTURE(direct_three_reals, set_position, dBodySetPosition, "1 1.5 -2.25 3.125");
BENCHMARK_CAPTURE(direct_three_reals, add_force, dBodyAddForce, "1 0.5 9.8 -0.25");

// atoi for the id, the body's lookup, one ODE getter, and the reply printed by snprintf: the same
// position the command path prints.
void direct_get_position(benchmark::State& state) {
  BodyScene scene;
  char reply[108];
  for (auto _ : state) {
    const char* arguments = "1";
    benchmark::DoNotOptimize(arguments);
    const dReal* p = dBodyGetPosition(scene.body(std::atoi(arguments)));
    std::snprintf(reply, sizeof reply, "%f %f %f", p[0], p[1], p[2]);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(direct_get_position);

}  // namespace
}  // namespace phys

// 1000 boxes falling onto a large static box: "update" through the command path against the same
// scene stepped by direct ODE calls in the same run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "text/diagnostics.h"
#include "physics/ode_types.h"
#include "physics/world.h"
#include "tools/plugin_session.h"

namespace phys {
namespace {

void drop_diagnostics(void*, std::string_view) {}

constexpr int k_box_columns = 25, k_box_rows = 40;  // 1000 unit boxes
constexpr int k_steps = 100;                          // 2 seconds: falling, landing, resting

// Where box i starts: a grid 1.5 apart, at staggered heights so that they land over several
// steps. Every value prints exactly in six decimals, so both scenes start from the same floats.
void box_start(int i, float* x, float* y, float* z) {
  *x = static_cast<float>(i % k_box_columns) * 1.5f - 18.0f;
  *z = static_cast<float>(i / k_box_columns) * 1.5f - 30.0f;
  *y = 0.625f + static_cast<float>(i % 7) * 0.125f;
}

// The scene built and stepped by commands, as a map script would.
struct CommandScene {
  CommandScene() {
    session = std::make_unique<PluginSession>();
    run("init");
    run("create_geom_box 1 200 1 200");
    run("set_geom_position 1 0 -0.5 0");
    for (int i = 0; i < k_box_columns * k_box_rows; ++i) {
      float x, y, z;
      box_start(i, &x, &y, &z);
      std::string id = std::to_string(i + 1);
      run("create_body " + id);
      run("set_shape_box " + id + " 1 1 1");
      run("set_position " + id + " " + std::to_string(x) + " " + std::to_string(y) + " " +
          std::to_string(z));
    }
  }
  void run(const std::string& command) { session->run(command); }
  std::unique_ptr<PluginSession> session;
};

// The same scene by direct ODE calls: the same world settings, surface and near callback.
struct DirectScene {
  DirectScene() {
    dInitODE2(0);
    world = dWorldCreate();
    space = dHashSpaceCreate(nullptr);
    group = dJointGroupCreate(0);
    dWorldSetGravity(world, 0, -9.8f, 0);
    dWorldSetLinearDamping(world, 0.01f);
    dWorldSetAngularDamping(world, 0.01f);
    dGeomID ground = dCreateBox(space, 200, 1, 200);
    dGeomSetPosition(ground, 0, -0.5f, 0);
    for (int i = 0; i < k_box_columns * k_box_rows; ++i) {
      float x, y, z;
      box_start(i, &x, &y, &z);
      dBodyID body = dBodyCreate(world);
      dBodySetPosition(body, x, y, z);
      dMass mass;
      dMassSetZero(&mass);
      dMassSetBoxTotal(&mass, 1, 1, 1, 1);
      dGeomID box = dCreateBox(space, 1, 1, 1);
      dGeomSetBody(box, body);
      dBodySetMass(body, &mass);
    }
  }
  ~DirectScene() {
    dJointGroupDestroy(group);
    dSpaceDestroy(space);
    dWorldDestroy(world);
    dCloseODE();
  }

  static void near_callback(void* data, dGeomID o1, dGeomID o2) {
    auto* scene = static_cast<DirectScene*>(data);
    dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    dContact contacts[8];
    fill_contact_surface(contacts);  // the plug-in's surface, so that both scenes collide alike
    int count = dCollide(o1, o2, 8, &contacts[0].geom, sizeof(dContact));
    for (int i = 0; i < count; ++i) {
      dJointAttach(dJointCreateContact(scene->world, scene->group, &contacts[i]), b1, b2);
    }
  }

  void step() {
    dSpaceCollide(space, this, near_callback);
    dWorldQuickStep(world, 0.02f);
    dJointGroupEmpty(group);
  }

  dWorldID world;
  dSpaceID space;
  dJointGroupID group;
};

// Each iteration builds a fresh scene (not timed) and times k_steps steps of it.
void update_through_commands(benchmark::State& state) {
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<CommandScene>();
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) scene->run("update 0.02");
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  set_diagnostic_target(previous);
}
BENCHMARK(update_through_commands)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void update_by_direct_ode_calls(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<DirectScene>();
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) scene->step();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(update_by_direct_ode_calls)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The CPU time of this thread, which leaves out the time the thread waits for a core.
double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both scenes in one loop, a step of one and then a step of the other, so that the load of a
// shared machine falls on both alike; the counter "ratio" is the command path's time over the
// direct calls' time.
void update_command_path_over_direct_calls(benchmark::State& state) {
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  double command_seconds = 0, direct_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto commands = std::make_unique<CommandScene>();
    auto direct = std::make_unique<DirectScene>();
    state.ResumeTiming();
    for (int i = 0; i < k_steps; ++i) {
      double start = thread_seconds();
      commands->run("update 0.02");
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
  set_diagnostic_target(previous);
}
BENCHMARK(update_command_path_over_direct_calls)->Unit(benchmark::kMillisecond)->MinTime(6.0);

}  // namespace
}  // namespace phys

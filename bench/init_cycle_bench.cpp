// "init" again and again over a populated world: bodies with shapes and a joint, static boxes, a
// trimesh, rays, the terrain ground and contacts, all thrown away by the next "init". The resident
// memory and the heap in use after the first cycle and after the last show whether anything of
// an old world stays behind.
//
// The first "init" makes the probe location in the game that every later world reuses (the host
// offers no way to release one); the count of locations is reported.
#include <cstdio>
#include <malloc.h>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

void drop_diagnostics(void*, std::string_view) {}

constexpr int k_bodies = 100;

double resident_kb() {
  long pages = 0, resident = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

double heap_in_use_kb() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

void populate(PluginSession& session) {
  auto run = [&](const std::string& command) { session.run(command); };
  run("init");
  run("build_ground 2048 2048 64");
  run("create_geom_box 1 50 1 50");
  run("set_geom_position 1 0 -0.5 0");
  run("create_geom_trimesh 2 0");
  run("set_geom_position 2 30 0 0");
  for (int i = 1; i <= k_bodies; ++i) {
    std::string id = std::to_string(i);
    run("create_body " + id);
    run(i % 2 ? "set_shape_box " + id + " 1 1 1" : "set_shape_sphere " + id + " 0.5");
    run("set_position " + id + " " + std::to_string(i % 10 * 2 - 10) + " " +
        std::to_string(1 + i / 10) + " 0");
    run("create_ray " + id + " " + std::to_string(i % 10) + " 20 0 0 -1 0 30");
  }
  run("create_ball_joint 1 2");
  run("add_ignore_body_by_rays 3");
  run("register_on_collision 1");
  for (int step = 0; step < 5; ++step) run("update 0.02");
  run("test_ray_against_world 5");
}

void init_cycles_over_a_populated_world(benchmark::State& state) {
  set_diagnostic_target({drop_diagnostics, nullptr});
  PluginSession session;
  session.game.locations.reserve(static_cast<size_t>(state.max_iterations) + 2);
  session.game.add_callback_line(1, "phys: get_lc_b1");
  session.run(
      "load_trimesh v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nvn 0 1 0\n"
      "f 1//1 3//1 2//1\nf 1//1 4//1 3//1");
  populate(session);  // the first cycle makes what every later one reuses
  double rss_first = resident_kb(), heap_first = heap_in_use_kb();
  for (auto _ : state) populate(session);
  state.counters["rss_first_kb"] = rss_first;
  state.counters["rss_last_kb"] = resident_kb();
  state.counters["heap_first_kb"] = heap_first;
  state.counters["heap_last_kb"] = heap_in_use_kb();
  state.counters["game_locations"] = static_cast<double>(session.game.locations.size());
  set_diagnostic_target({nullptr, nullptr});
}
BENCHMARK(init_cycles_over_a_populated_world)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace phys

// What the memory account counts against what the heap holds: for each kind of object, the heap's
// growth per object in this (64-bit) build beside the account's cost, which must not be smaller;
// and the world that reaches every cap at once, stepped five times, with its account and the
// heap's peak. Every allocation of the process is counted (bench/peak_memory.cpp).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/peak_memory.h"
#include "command/dispatch.h"
#include "physics/context_parts.h"
#include "physics/memory_account.h"
#include "physics/ode_types.h"
#include "tools/script/terrain_files.h"

namespace phys {
namespace {

std::string n(int value) { return std::to_string(value); }

// A grid mesh of columns x rows quads, two triangles each, with one normal.
std::string grid_mesh(int columns, int rows) {
  std::string out = "load_trimesh \n";
  char line[96];
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      int length = std::snprintf(line, sizeof line, "v %d %d %d\n", c, (c * 7 + r * 3) % 5, r);
      out.append(line, static_cast<size_t>(length));
    }
  }
  out += "vn 0 1 0\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      int a = r * (columns + 1) + c + 1, b = a + 1, d = a + columns + 1, e = d + 1;
      int length = std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\nf %d//1 %d//1 %d//1\n", a,
                                 d, b, b, d, e);
      out.append(line, static_cast<size_t>(length));
    }
  }
  return out;
}

// One kind of thing: the scene before it, the commands that make `count` of them, and what the
// account counts for one.
struct CostCase {
  const char* name;
  int count;
  std::function<void(BenchSession&)> before;
  std::function<void(BenchSession&, int)> make;
  size_t cost;
};

void report_cost(benchmark::State& state, const CostCase& c) {
  for (auto _ : state) {
    BenchSession scene;
    if (c.before) c.before(scene);
    size_t heap = heap_in_use(), account = account_bytes(scene.session->ctx);
    for (int i = 1; i <= c.count; ++i) c.make(scene, i);
    double per_object = static_cast<double>(heap_in_use() - heap) / c.count;
    double counted = static_cast<double>(account_bytes(scene.session->ctx) - account) / c.count;
    state.counters["heap_B"] = per_object;
    state.counters["account_B"] = counted;
    if (counted < per_object) {
      std::string error = "the account counts " + std::to_string(counted) +
                          " bytes, the heap holds " + std::to_string(per_object);
      state.SkipWithError(error.c_str());
    }
  }
}

const std::string& mesh_20000() {
  static const std::string text = grid_mesh(100, 100);
  return text;
}

const CostCase k_cost_cases[] = {
    {"body",
     10000,
     {},
     [](BenchSession& s, int i) { s.run("create_body " + n(i)); },
     account_cost::body},
    // In a sleeping world a body keeps the auto-disable buffers of one sample that ODE makes
    // with every body, through its allocator.
    {"body, sleeping on", 10000, [](BenchSession& s) { s.run("set_sleeping 1 0.5 0.2 0.2"); },
     [](BenchSession& s, int i) { s.run("create_body " + n(i)); }, account_cost::body},
    // Turning sleeping on and off over 10,000 bodies keeps nothing more.
    {"set_sleeping on and off over 10,000 bodies", 1,
     [](BenchSession& s) {
       for (int i = 1; i <= 10000; ++i) s.run("create_body " + n(i));
     },
     [](BenchSession& s, int) {
       s.run("set_sleeping 1 0.5 0.2 0.2");
       s.run("set_sleeping 0 0 0 0");
     },
     0},
    {"shape_box", 10000,
     [](BenchSession& s) {
       for (int i = 1; i <= 10000; ++i) s.run("create_body " + n(i));
     },
     [](BenchSession& s, int i) { s.run("set_shape_box " + n(i) + " 1 1 1"); }, account_cost::geom},
    {"static_box",
     10000,
     {},
     [](BenchSession& s, int i) { s.run("create_geom_box " + n(i) + " 1 1 1"); },
     account_cost::geom},
    {"static_box (the ray index built)", 10000,
     [](BenchSession& s) { s.run("create_ray 0 1000 5 0 0 -1 0 10"); },
     [](BenchSession& s, int i) {
       s.run("create_geom_box " + n(i) + " 1 1 1");
       if (i == 10000) s.run("test_ray_against_world 0");
     },
     account_cost::geom},
    {"ray",
     10000,
     {},
     [](BenchSession& s, int i) { s.run("create_ray " + n(i) + " 0 5 0 0 -1 0 10"); },
     account_cost::ray},
    {"joint", 10000,
     [](BenchSession& s) {
       for (int i = 1; i <= 10001; ++i) s.run("create_body " + n(i));
     },
     [](BenchSession& s, int i) { s.run("create_ball_joint " + n(i) + " " + n(i + 1)); },
     account_cost::joint},
    {"trimesh_triangle", 50 * 20000, [](BenchSession& s) { s.run(mesh_20000()); },
     [](BenchSession& s, int i) {
       if (i % 20000 == 0) s.run("create_geom_trimesh " + n(i / 20000) + " 0");
     },
     account_cost::trimesh_triangle},
    {"ground_sample (and the ground)",
     2049 * 2049,
     {},
     [](BenchSession& s, int i) {
       if (i == 1) s.run("build_ground 2048 2048 1");
     },
     account_cost::ground_sample},
    {"binding_record",
     10000,
     {},
     [](BenchSession& s, int i) { s.run("set_offset " + n(i) + " 1 1 1"); },
     account_cost::id_record},
};

void account_costs(benchmark::State& state) {
  report_cost(state, k_cost_cases[state.range(0)]);
  state.SetLabel(k_cost_cases[state.range(0)].name);
}
BENCHMARK(account_costs)
    ->DenseRange(0, std::size(k_cost_cases) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A mesh text of 160 MB, far beyond the library's room: the load counts its lines and refuses it
// before it keeps anything, so the heap grows by nothing but the reply while it reads.
void refused_mesh_text_peak(benchmark::State& state) {
  std::string text = grid_mesh(1560, 1400);
  for (auto _ : state) {
    BenchSession scene;
    mark_heap();
    // Straight to the dispatcher: the host string of a command is the game's copy of the text.
    HostHandle reply = dispatch_command(scene.session->ctx, text);
    state.counters["peak_MiB"] = static_cast<double>(peak_growth()) / (1 << 20);
    state.counters["text_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    if (std::string(scene.session->game.string_text(reply)) != "-1") {
      state.SkipWithError("the mesh loaded");
    }
  }
}
BENCHMARK(refused_mesh_text_peak)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every cap at once: a trimesh geom of a million triangles, the library full, a 4097 x 4097 ground
// sampled every game unit, 10,000 bodies side by side touching on a floor high above the ground,
// 10,000 joints chaining them, 10,000 rays down onto them, static boxes up to 150,000 geoms and 256
// callbacks; stepped five times.
void every_cap_at_once(benchmark::State& state) {
  for (auto _ : state) {
    size_t start = heap_in_use();
    mark_heap();
    BenchSession scene;
    const ContextParts ctx = parts_of(scene.session->ctx);
    std::string failure;
    auto expect = [&](const std::string& command, const char* reply) {
      std::string got = scene.run(command);
      if (got != reply && failure.empty()) failure = command.substr(0, 40) + " replied " + got;
    };
    scene.session->game.set_terrain(noise_terrain(64, 7));
    expect("build_ground 4096 4096 1", "ok");
    // The mesh texts go before the heap is read: they are the game's, not the plug-in's.
    std::string mesh = scene.run(grid_mesh(1000, 500));
    expect("create_geom_trimesh 1 " + mesh, "ok");
    // The rest of the library: one more mesh of what is left of its 48 MiB.
    size_t left = ctx.limits.mesh_bytes - ctx.meshes.bytes();
    int rows = static_cast<int>((left - k_mesh_record_bytes - 200 * 16) /
                                (199 * 2 * k_mesh_triangle_bytes + 200 * 16)) -
               1;
    if (scene.run(grid_mesh(199, rows)) == "-1") failure = "the second mesh was refused";
    expect("create_geom_box 2 200 1 200", "ok");
    expect("set_geom_position 2 0 99.5 0", "ok");
    for (int i = 1; i <= 10000; ++i) {
      expect("create_body " + n(i), "ok");
      expect("set_shape_box " + n(i) + " 1 1 1", "ok");
      expect("set_position " + n(i) + " " + n(i % 100 - 50) + " 100.5 " + n(i / 100 - 50), "ok");
      expect(
          "create_ray " + n(i) + " " + n(i % 100 - 50) + " 105 " + n(i / 100 - 50) + " 0 -1 0 10",
          "ok");
    }
    for (int i = 1; i < 10000; ++i) expect("create_ball_joint " + n(i) + " " + n(i + 1), "ok");
    expect("create_ball_joint 10000 -1", "ok");
    for (int id = 3; dSpaceGetNumGeoms(ctx.space) < 150000; ++id) {
      expect("create_geom_box " + n(id) + " 1 1 1", "ok");
      expect("set_geom_position " + n(id) + " " + n(id % 300 - 150) + " -3 " + n(id / 300 % 300),
             "ok");
    }
    for (int i = 0; i < 256; ++i) expect("register_on_collision " + n(i + 1), "ok");
    size_t built = heap_in_use() - start;
    // The peak while the world was made (the trimesh's tree, which OPCODE builds through a tree
    // twice its size), and the peak of the steps alone.
    size_t build_peak = peak_growth();
    mark_heap();
    for (int step = 0; step < 5; ++step) expect("update 0.02", "ok");
    size_t step_peak = built + peak_growth();
    state.counters["account_MiB"] =
        static_cast<double>(account_bytes(scene.session->ctx)) / (1 << 20);
    state.counters["built_MiB"] = static_cast<double>(built) / (1 << 20);
    state.counters["after_MiB"] = static_cast<double>(heap_in_use() - start) / (1 << 20);
    state.counters["build_peak_MiB"] = static_cast<double>(build_peak) / (1 << 20);
    state.counters["step_peak_MiB"] = static_cast<double>(step_peak) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(std::max(build_peak, step_peak)) / (1 << 20);
    if (!failure.empty()) state.SkipWithError(failure.c_str());
  }
}
BENCHMARK(every_cap_at_once)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace phys

// Loading a large mesh text: "load_trimesh" through dispatch against tinyobjloader parsing the same
// text in the same run.
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/mesh_text.h"
#include "command/dispatch.h"
#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

void drop_diagnostics(void*, std::string_view) {}

// Retires the library's meshes as "init" does, so that every load meets the library as the first
// one did (the count would reach the library's cap after one load of this mesh).
void forget_meshes(PluginSession& session) { parts_of(session.ctx).meshes.retire_all(); }

void load_trimesh_command(benchmark::State& state) {
  const std::string& text = million_triangle_text();
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  auto session = std::make_unique<PluginSession>();
  for (auto _ : state) {
    HostHandle reply = dispatch_command(session->ctx, text);
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    const auto& loaded = parts_of(session->ctx).meshes.records();
    if (loaded.size() != 1 || loaded[0].face_normals.size() != 1000000) {
      state.SkipWithError("the mesh did not load");
      break;
    }
    forget_meshes(*session);
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  session.reset();
  set_diagnostic_target(previous);
}
BENCHMARK(load_trimesh_command)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same text as a host string through the whole host path: the game makes the host string
// (a copy of the text), the hook reads it in place, and the game frees it after the call.
void load_trimesh_host_string(benchmark::State& state) {
  const std::string host_string = "phys: " + million_triangle_text();
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  auto session = std::make_unique<PluginSession>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(session->call(host_string));
    state.PauseTiming();
    if (parts_of(session->ctx).meshes.records().size() != 1) {
      state.SkipWithError("the mesh did not load");
      break;
    }
    forget_meshes(*session);
    state.ResumeTiming();
  }
  session.reset();
  set_diagnostic_target(previous);
}
BENCHMARK(load_trimesh_host_string)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void tinyobjloader_same_text(benchmark::State& state) {
  std::string_view text = std::string_view(million_triangle_text()).substr(k_mesh_text_start);
  for (auto _ : state) {
    TinyObjMesh mesh = read_with_tinyobjloader(text);
    benchmark::DoNotOptimize(mesh.ok);
    if (!mesh.ok || mesh.shapes.empty() || mesh.shapes[0].mesh.indices.size() != 3000000) {
      state.SkipWithError("tinyobjloader did not read the mesh");
    }
    state.PauseTiming();
    {
      // Freeing what it built is not part of the parse.
      TinyObjMesh drop = std::move(mesh);
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(tinyobjloader_same_text)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace phys

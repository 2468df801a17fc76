// Loading a large mesh text: "load_trimesh" through dispatch against tinyobjloader parsing the same
// text in the same run.
#include <benchmark/benchmark.h>

#include <tiny_obj_loader.h>

#include <cstdio>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "command/dispatch.h"
#include "text/diagnostics.h"
#include "tools/plugin_session.h"

namespace phys {
namespace {

void drop_diagnostics(void*, std::string_view) {}

// A terrain-like grid of 1000 by 500 quads, each cut into two triangles: 1,000,000 triangles over
// 501,501 vertices, with 16 normals named by the faces' first corners.
const std::string& million_triangle_text() {
  static const std::string text = [] {
    constexpr int columns = 1000, rows = 500;
    std::string out = "load_trimesh # generated grid\n";
    out.reserve(46u << 20);
    char line[96];
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c <= columns; ++c) {
        float height = static_cast<float>((c * 7 + r * 13) % 97) * 0.0123f;
        int n = std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", c * 0.5f - 250.0f, height,
                              r * 0.5f - 125.0f);
        out.append(line, static_cast<size_t>(n));
      }
    }
    for (int i = 0; i < 16; ++i) {
      int n = std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", 0.01f * i, 0.9999f, -0.01f * i);
      out.append(line, static_cast<size_t>(n));
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        int a = r * (columns + 1) + c + 1, b = a + 1, d = a + columns + 1, e = d + 1;
        int normal = (r + c) % 16 + 1;
        int n = std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n",
                              a, normal, d, normal, b, normal, b, normal, d, normal, e, normal);
        out.append(line, static_cast<size_t>(n));
      }
    }
    return out;
  }();
  return text;
}

constexpr size_t k_mesh_text_start = 13;  // after "load_trimesh" and one character

// Reads a string in place, so tinyobjloader's stream costs no copy of the text.
class ViewBuffer : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view text) {
    char* start = const_cast<char*>(text.data());
    setg(start, start, start + text.size());
  }
};

void load_trimesh_command(benchmark::State& state) {
  const std::string& text = million_triangle_text();
  DiagnosticTarget previous = set_diagnostic_target({drop_diagnostics, nullptr});
  auto session = std::make_unique<PluginSession>();
  for (auto _ : state) {
    HostHandle reply = dispatch_command(session->ctx, text);
    benchmark::DoNotOptimize(reply);
    state.PauseTiming();
    if (session->ctx.meshes.size() != 1 || session->ctx.meshes[0].face_normals.size() != 1000000) {
      state.SkipWithError("the mesh did not load");
    }
    session->ctx.meshes.clear();
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  session.reset();
  set_diagnostic_target(previous);
}
BENCHMARK(load_trimesh_command)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void tinyobjloader_same_text(benchmark::State& state) {
  std::string_view text = std::string_view(million_triangle_text()).substr(k_mesh_text_start);
  for (auto _ : state) {
    ViewBuffer buffer(text);
    std::istream stream(&buffer);
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream);
    benchmark::DoNotOptimize(ok);
    if (!ok || shapes.empty() || shapes[0].mesh.indices.size() != 3000000) {
      state.SkipWithError("tinyobjloader did not read the mesh");
    }
    state.PauseTiming();
    {
      // Freeing what it built is not part of the parse.
      tinyobj::attrib_t drop_attrib = std::move(attrib);
      std::vector<tinyobj::shape_t> drop_shapes = std::move(shapes);
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(tinyobjloader_same_text)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace phys

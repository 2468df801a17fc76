// What physim's recording costs per frame: a picture of the world (--frames, @snapshot) and the
// trace rows of one step (--trace), against the "update" that each frame follows, in the same run,
// over 10 to 1000 boxes resting on a 129 x 129 ground.
#include <cmath>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "tools/physim/plugin_session.h"
#include "tools/picture/trace_writer.h"
#include "tools/picture/world_picture.h"

namespace phys {
namespace {

// A plug-in with diagnostics silenced, a ground of 129 x 129 samples over 32 world units on the
// simulated game's terrain, and `count` unit boxes resting on it in a square grid.
struct BoxesOnGround : BenchSession {
  explicit BoxesOnGround(int count) {
    run("build_ground 4096 4096 32");
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
      std::string id = std::to_string(i + 1);
      float x = static_cast<float>(i % side - side / 2) * 1.5f;
      float z = static_cast<float>(i / side - side / 2) * 1.5f;
      run("create_body " + id);
      run("set_shape_box " + id + " 1 1 1");
      run("set_position " + id + " " + std::to_string(x) + " 0.5 " + std::to_string(z));
    }
    for (int i = 0; i < 20; ++i) run("update 0.02");
  }
};

// One picture's SVG text: the extent, the layout and every shape, the ground's contours and
// outline (no file is written, so the disk does not count).
void picture_of_the_world(benchmark::State& state) {
  BoxesOnGround scene(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    PictureLayout layout = picture_layout(world_extent(scene.session->ctx));
    std::string svg = world_picture_svg(scene.session->ctx, layout, "frame");
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(picture_of_the_world)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The trace rows of one step: a row per body.
void trace_rows_of_one_step(benchmark::State& state) {
  BoxesOnGround scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(trace_rows(scene.session->ctx, 1, 0.02));
}
BENCHMARK(trace_rows_of_one_step)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The "update" that each frame follows, through the whole command path.
void update_of_the_same_world(benchmark::State& state) {
  BoxesOnGround scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scene.session->call("phys: update 0.02"));
}
BENCHMARK(update_of_the_same_world)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace phys

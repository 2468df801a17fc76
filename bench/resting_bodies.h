// Boxes resting on the terrain ground, with a ray cast down onto the one nearest the centre.
#pragma once

#include <cmath>
#include <string>

#include "bench/bench_session.h"

namespace phys {

// A plug-in over a simulated game with diagnostics silenced, the default 128 x 128 ground on a
// flat terrain, `count` boxes of side 0.5 resting on it in a square grid, and ray 1 cast straight
// down onto the box nearest the centre.
struct RestingBodies : BenchSession {
  explicit RestingBodies(int count) {
    run("build_ground 16384 16384 32");
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
      std::string id = std::to_string(i + 1);
      float x = (i % side - side / 2) * 1.2f, z = (i / side - side / 2) * 1.2f;
      run("create_body " + id);
      run("set_shape_box " + id + " 0.5 0.5 0.5");
      run("set_position " + id + " " + std::to_string(x) + " 0.25 " + std::to_string(z));
    }
    for (int i = 0; i < 20; ++i) run("update 0.02");
    run("create_ray 1 0.1 5 0.1 0 -1 0 10");
  }
};

}  // namespace phys

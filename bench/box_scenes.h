// Boxes dropped onto a large static box, built and stepped by commands as a map script would, and
// the surface with which bench/direct_box_scene.h builds and steps the same scene by direct ODE
// calls: the same world settings, contact surface and near callback, so that the two do the same
// physics.
#pragma once

#include <memory>
#include <string>

#include "bench/bench_session.h"
#include "bench/direct_box_scene.h"
#include "physics/contact_filter.h"
#include "physics/ode_types.h"
#include "physics/world.h"
#include "tools/physim/plugin_session.h"

namespace phys {

// The scene through the plug-in's commands, its diagnostics dropped while it lives.
struct CommandBoxScene : BenchSession {
  explicit CommandBoxScene(BoxDrop drop) {
    run("create_geom_box 1 4000 1 4000");
    run("set_geom_position 1 0 -0.5 0");
    for (int i = 0; i < drop.boxes; ++i) {
      float x, y, z;
      BoxDrop::start(i, &x, &y, &z);
      std::string id = std::to_string(i + 1);
      run("create_body " + id);
      run("set_shape_box " + id + " 1 1 1");
      run("set_position " + id + " " + std::to_string(x) + " " + std::to_string(y) + " " +
          std::to_string(z));
    }
    for (int i = 0; i < drop.rays; ++i) {
      float x, y, z;
      BoxDrop::start(i, &x, &y, &z);
      run("create_ray " + std::to_string(i + 1) + " " + std::to_string(x) + " " +
          std::to_string(y + 2) + " " + std::to_string(z) + " 0 -1 0 3");
    }
  }
  void step() { session->run("update 0.02"); }
};

// The surface that the plug-in's near callback gives every contact, for DirectBoxScene, so that
// both scenes collide alike.
inline dSurfaceParameters plugin_contact_surface() {
  dContact contacts[8];
  fill_contact_surface(contacts);
  return contacts[0].surface;
}

}  // namespace phys

// Boxes dropped onto a large static box, built and stepped by commands as a map script would, and
// the same scene built and stepped by direct ODE calls: the same world settings, contact surface
// and near callback, so that the two do the same physics.
#pragma once

#include <memory>
#include <string>

#include "bench/bench_session.h"
#include "physics/contact_filter.h"
#include "physics/ode_types.h"
#include "physics/world.h"
#include "tools/physim/plugin_session.h"

namespace phys {

// `boxes` unit boxes in a grid 1.5 apart, 25 to a row, and `rays` rays cast down through the
// first boxes from 2 above them, 3 long (they stay in the world during "update").
struct BoxDrop {
  int boxes = 1000;
  int rays = 0;

  static constexpr int k_columns = 25;
  // Where box i starts: at staggered heights so that they land over several steps. Every value
  // prints exactly in six decimals, so both scenes start from the same floats.
  static void start(int i, float* x, float* y, float* z) {
    *x = static_cast<float>(i % k_columns) * 1.5f - 18.0f;
    *z = static_cast<float>(i / k_columns) * 1.5f - 30.0f;
    *y = 0.625f + static_cast<float>(i % 7) * 0.125f;
  }
};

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

struct DirectBoxScene {
  explicit DirectBoxScene(BoxDrop drop) {
    dInitODE2(0);
    world = dWorldCreate();
    space = dHashSpaceCreate(nullptr);
    group = dJointGroupCreate(0);
    dWorldSetGravity(world, 0, -9.8f, 0);
    dWorldSetLinearDamping(world, 0.01f);
    dWorldSetAngularDamping(world, 0.01f);
    dGeomID ground = dCreateBox(space, 4000, 1, 4000);
    dGeomSetPosition(ground, 0, -0.5f, 0);
    for (int i = 0; i < drop.boxes; ++i) {
      float x, y, z;
      BoxDrop::start(i, &x, &y, &z);
      dBodyID body = dBodyCreate(world);
      dBodySetPosition(body, x, y, z);
      dMass mass;
      dMassSetZero(&mass);
      dMassSetBoxTotal(&mass, 1, 1, 1, 1);
      dGeomID box = dCreateBox(space, 1, 1, 1);
      dGeomSetBody(box, body);
      dBodySetMass(body, &mass);
    }
    for (int i = 0; i < drop.rays; ++i) {
      float x, y, z;
      BoxDrop::start(i, &x, &y, &z);
      dGeomID ray = dCreateRay(space, 3);
      dGeomSetCategoryBits(ray, 1);
      dGeomRaySet(ray, x, y + 2, z, 0, -1, 0);
    }
  }
  ~DirectBoxScene() {
    dJointGroupDestroy(group);
    dSpaceDestroy(space);
    dWorldDestroy(world);
    dCloseODE();
  }
  DirectBoxScene(const DirectBoxScene&) = delete;
  DirectBoxScene& operator=(const DirectBoxScene&) = delete;

  static void near_callback(void* data, dGeomID o1, dGeomID o2) {
    auto* scene = static_cast<DirectBoxScene*>(data);
    dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
    dContact contacts[8];
    fill_contact_surface(contacts);  // the plug-in's surface, so that both scenes collide alike
    int count = dCollide(o1, o2, 8, &contacts[0].geom, sizeof(dContact));
    // Rays report and make no joint, as in the plug-in.
    if (dGeomGetClass(o1) == dRayClass || dGeomGetClass(o2) == dRayClass) return;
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

}  // namespace phys

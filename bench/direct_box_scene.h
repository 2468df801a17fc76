// Boxes dropped onto a large static box, built and stepped by direct ODE calls: the scene that
// bench/box_scenes.h builds through commands. It needs ODE's headers alone, so that the same
// scene also runs against Debian's ODE as it comes (bench/unpatched_box_scene.cpp).
#pragma once

#include <cstring>
#include <ode/ode.h>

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

struct DirectBoxScene {
  // `contact_surface` is given every contact, as the near callback of the plug-in gives its own.
  DirectBoxScene(BoxDrop drop, const dSurfaceParameters& contact_surface)
      : surface(contact_surface) {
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
    std::memset(contacts, 0, sizeof contacts);
    for (dContact& contact : contacts) contact.surface = scene->surface;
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

  dSurfaceParameters surface;
  dWorldID world;
  dSpaceID space;
  dJointGroupID group;
};

}  // namespace phys

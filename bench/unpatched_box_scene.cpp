// The functions of bench/unpatched_box_scene.h, compiled against Debian's ODE headers and linked
// with its library into a shared library that exports these three alone.
#include "bench/unpatched_box_scene.h"

#include "bench/direct_box_scene.h"

#define PHYS_EXPORT __attribute__((visibility("default")))

struct phys_unpatched_box_scene {
  phys::DirectBoxScene scene;
};

extern "C" {

PHYS_EXPORT phys_unpatched_box_scene* phys_unpatched_box_scene_create(
    int boxes, int rays, const dSurfaceParameters* surface) {
  return new phys_unpatched_box_scene{phys::DirectBoxScene(phys::BoxDrop{boxes, rays}, *surface)};
}

PHYS_EXPORT void phys_unpatched_box_scene_step(phys_unpatched_box_scene* scene) {
  scene->scene.step();
}

PHYS_EXPORT void phys_unpatched_box_scene_destroy(phys_unpatched_box_scene* scene) { delete scene; }
}

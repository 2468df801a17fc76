// The box scene of bench/direct_box_scene.h stepped by Debian's ODE as it comes, which a shared
// library of its own holds (bench/unpatched_box_scene.cpp) with every ODE symbol hidden inside it,
// so that one program times it against the plug-in on our ODE in turn.
#pragma once

#include <ode/ode.h>

extern "C" {
struct phys_unpatched_box_scene;
phys_unpatched_box_scene* phys_unpatched_box_scene_create(int boxes, int rays,
                                                          const dSurfaceParameters* surface);
void phys_unpatched_box_scene_step(phys_unpatched_box_scene* scene);
void phys_unpatched_box_scene_destroy(phys_unpatched_box_scene* scene);
}

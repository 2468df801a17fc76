// Testing rays against the world, and the ignore list every ray test passes through.
#pragma once

#include "physics/ode_types.h"

namespace phys {

struct PhysicsContext;

// Tests the ray stored under the id against every geom of the space that its bounding box meets,
// leaving the nearest accepted hit in ctx.ray_test. Returns whether there was one.
// Its candidate geoms come from ctx.ray_index.
bool test_ray_against_world(PhysicsContext& ctx, int32_t id);

// The same test through dSpaceCollide2 of the ray against the whole space, which tests the ray's
// box against every geom: what the index must answer alike (tests and benchmarks compare them).
bool test_ray_by_space_pass(PhysicsContext& ctx, int32_t id);

// The ODE near callback of a ray test; `data` is the PhysicsContext. A pair counts only when it
// holds ctx.ray_test.ray and neither geom is on the ignore list; it is accepted when one of its
// contacts lies on the ray, and then prints one "ray_last_col" line with its nearest such contact.
void ray_near_callback(void* data, dGeomID o1, dGeomID o2);

// The contact of a pair of a ray and a heightfield (in either order), as dCollide(o1, o2) would
// give it but with the ray's nearest crossing on its segment, the heightfield met piece by piece
// from the ray's origin. Returns 1, or 0 when the ray does not meet it.
int collide_ray_with_heightfield(PhysicsContext& ctx, dGeomID o1, dGeomID o2,
                                 dContactGeom& contact);

// Drops a geom that is about to be destroyed from the ignore list and from the ray under test.
void ray_forget_geom(PhysicsContext& ctx, dGeomID geom);

}  // namespace phys

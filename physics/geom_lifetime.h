// The one road by which geoms leave the world, so that nothing goes on naming a destroyed geom.
#pragma once

#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// Tells every record that may name the geom (the last contact, the ray ignore list, the ray under
// test) that it is about to be destroyed.
void forget_geom(PhysicsContext& ctx, dGeomID geom);

// forget_geom, then destroys the geom together with the trimesh or heightfield data made for it.
void destroy_geom(PhysicsContext& ctx, dGeomID geom);

// Destroys the whole world: every geom of the space through forget_geom first, then the space,
// the contact group and the world with its bodies and joints.
void release_world(PhysicsContext& ctx);

}  // namespace phys

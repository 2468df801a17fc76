// The most objects of each kind that the current world holds, so that no script can exhaust a
// 32-bit game's memory one command at a time. The counts are those of the current world (orphans
// left by re-used ids and removed bodies included), so every player of a map meets a cap at the
// same command. docs/RELIABILITY.md gives the figures that chose each cap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace phys {

struct PhysicsContext;

// What a command adds to the world.
enum class WorldObject : uint8_t {
  none,
  body,      // one ODE body
  geom,      // one geom in the space (a shape, a static box or trimesh)
  ray,       // one ray, which is a geom too
  joint,     // one joint between bodies
  callback,  // one collision callback registration
};

struct WorldLimits {
  size_t bodies = 10000;
  size_t geoms = 150000;
  size_t joints = 10000;
  size_t rays = 10000;
  size_t callbacks = 256;
  // Triangles over all trimesh geoms: each geom builds its own collision tree, about 40 bytes a
  // triangle, so a few geoms of one large mesh could take more than its library bytes many times.
  size_t trimesh_triangles = 1000000;
  // The meshes of the world in the mesh library (mesh_bytes_of each).
  size_t mesh_bytes = 48u << 20;
  // The memory account's limit (physics/memory_account.h): everything the world holds.
  size_t memory = 248u << 20;
  // Per step: pairs handed to the colliders and contact joints made; beyond them the step goes
  // on with fewer contacts. Each budget is the larger of its floor and its share per body of the
  // world, so that a world at the body cap resting on a floor keeps all its contacts.
  size_t step_pairs = 20000;
  size_t step_contacts = 16000;
  size_t step_pairs_per_body = 4;
  size_t step_contacts_per_body = 6;
  // Per step, each kind of work on a budget of its own (docs/RELIABILITY.md gives the figures):
  // pairs with a ray, which make no joint; triangles of trimeshes tested by the colliders (rays
  // aside); collision callback runs, each recorded contact running every registration.
  size_t step_ray_pairs = 40000;
  size_t step_triangles = 20000;
  size_t step_callback_runs = 20000;
};

// The limits every world has; tests set smaller ones on their own context.
constexpr WorldLimits k_world_limits{};

// Whether the world holds as many objects of the kind as its cap allows (a command that would
// add one more replies "no memory").
bool object_cap_reached(const PhysicsContext& ctx, WorldObject kind);

}  // namespace phys

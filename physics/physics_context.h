// The plug-in's one world and everything the commands name in it. The Windows plug-in keeps one
// instance for the life of the process; tests and tools make a fresh one each.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host_api.h"
#include "physics/body_record.h"
#include "physics/contact_state.h"
#include "physics/geom_table.h"
#include "physics/ground_grid.h"
#include "physics/mesh_library.h"
#include "physics/object_caps.h"
#include "physics/ode_handles.h"
#include "physics/ray_index.h"
#include "physics/ray_state.h"
#include "physics/removal.h"
#include "physics/sleep_state.h"
#include "physics/step_budget.h"
#include "physics/world_bodies.h"

namespace phys {

struct PhysicsContext {
  HostApi host;

  dWorldID world = nullptr;
  dSpaceID space = nullptr;
  dJointGroupID contact_group = nullptr;
  HostHandle host_location = 0;
  // Whether ODE is initialised (dInitODE2 succeeded and no dCloseODE followed).
  bool initialised = false;
  // Set when ODE reported an error inside a command: its state may be half-updated.
  bool broken = false;

  BodyTable bodies;
  // Every body of the world, named or not.
  WorldBodies world_bodies;
  // Rays in the space, named or not.
  size_t ray_count = 0;
  // Triangles of the trimesh geoms in the space.
  size_t trimesh_triangles = 0;
  WorldLimits limits = k_world_limits;
  StepBudget step_budget;
  GeomTable geoms;
  MeshLibrary meshes;
  // The content hash of the mesh each trimesh geom of the space was built from.
  std::unordered_map<dGeomID, uint64_t> mesh_geoms;
  RayTable rays;
  RayIgnoreList ray_ignore;
  RayTestState ray_test;
  // The space's geoms by their boxes, for ray tests; follows `space` from its creation.
  RayIndex ray_index;
  CollisionTriggerList triggers;
  // The joints made by commands, in the order made (the world's own list is not ODE's to give).
  std::vector<dJointID> joints;
  LastContact last_contact;
  GroundGrid ground;
  SleepSettings sleeping;

  // Depth of collide passes of "update" in progress (callbacks run inside them).
  int collide_pass_depth = 0;
  std::vector<DeferredRemoval> deferred_removals;

  explicit PhysicsContext(const HostApi& api) : host(api) {}
  // Whether the handles above name a live world (not before the first "init", nor after a failed
  // re-initialisation).
  bool has_world() const { return world != nullptr; }
  ~PhysicsContext();
  PhysicsContext(const PhysicsContext&) = delete;
  PhysicsContext& operator=(const PhysicsContext&) = delete;
};

}  // namespace phys

// The context seen from beside physics: made and owned without its definition, and its parts by
// reference. What reads the world from outside (the binding layer, the entry, the session, tests
// and benchmarks) includes this and the parts' own headers, neither ODE nor the context's
// definition, so a change to the context recompiles physics, not its readers.
#pragma once

#include <cstddef>
#include <memory>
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
#include "physics/step_budget.h"
#include "physics/world_bodies.h"

namespace phys {

struct PhysicsContext;

struct ContextDeleter {
  void operator()(PhysicsContext* ctx) const;
};
using ContextOwner = std::unique_ptr<PhysicsContext, ContextDeleter>;

// A fresh context over the host: no world until "init".
ContextOwner make_context(const HostApi& host);

// The context's members by reference, each as the context holds it.
struct ContextParts {
  HostApi& host;
  HostHandle& host_location;
  dWorldID& world;
  dSpaceID& space;
  bool& broken;
  int& collide_pass_depth;
  BodyTable& bodies;
  WorldBodies& world_bodies;
  GeomTable& geoms;
  RayTable& rays;
  RayIgnoreList& ray_ignore;
  RayTestState& ray_test;
  CollisionTriggerList& triggers;
  LastContact& last_contact;
  GroundGrid& ground;
  MeshLibrary& meshes;
  size_t& ray_count;
  size_t& trimesh_triangles;
  WorldLimits& limits;
  StepBudget& step_budget;
  std::vector<dJointID>& joints;
  std::vector<DeferredRemoval>& deferred_removals;
  RayIndex& ray_index;
};

ContextParts parts_of(PhysicsContext& ctx);
// The host operations alone, for the hooks that every host string passes.
HostApi& context_host(PhysicsContext& ctx);
// The bodies by id, for readers that change nothing.
const BodyTable& body_table(const PhysicsContext& ctx);

}  // namespace phys

#include "physics/world.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/float_control.h"
#include "physics/contact_filter.h"
#include "physics/contact_report.h"
#include "physics/geom_lifetime.h"
#include "physics/ground.h"
#include "physics/ode_allocator.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/ray_test.h"
#include "physics/removal.h"
#include "physics/sleeping.h"
#include "physics/step_budget.h"
#include "physics/world_bounds.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

constexpr int k_max_contacts = 8;

// The most the hash space keeps of its working buffers from one step to the next: a world at the
// body cap uses some 6 MB of them.
constexpr unsigned k_space_buffer_bytes = 8u << 20;

// ODE's messages are its own texts; they are printed as one line each.
void print_ode_message(const char* kind, int code, const char* message, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, message, args);
  diagnostic("[PHYSICS] ODE %s %d: %s\n", kind, code, text);
  // ODE's line is out before anything else can go wrong.
  flush_diagnostics();
}

void ode_error_handler(int code, const char* message, va_list args) {
  print_ode_message("error", code, message, args);
  throw OdeFailure{code};
}

void ode_debug_handler(int code, const char* message, va_list args) {
  print_ode_message("debug", code, message, args);
  throw OdeFailure{code};
}

void ode_message_handler(int code, const char* message, va_list args) {
  print_ode_message("message", code, message, args);
}

}  // namespace

PhysicsContext::~PhysicsContext() {
  release_world(*this);
  if (initialised) dCloseODE();
}

void fill_contact_surface(dContact (&contacts)[8]) {
  std::memset(contacts, 0, sizeof contacts);
  for (dContact& contact : contacts) {
    contact.surface.mode = dContactBounce;
    contact.surface.mu = dInfinity;
    contact.surface.bounce = 0.1f;
    contact.surface.bounce_vel = 0.1f;
  }
}

namespace {

// Everything a world leaves behind goes back to the state of a freshly loaded plug-in, but the
// count of mesh ids, which are never given twice: the meshes themselves are retired, so that a
// rematch loads and builds the same world as the first match. Tables are replaced rather than
// cleared: a cleared hash table keeps its bucket count, and so the history of its sizes.
void forget_previous_world(PhysicsContext& ctx) {
  ctx.meshes.retire_all();
  ctx.bodies = BodyTable();
  ctx.geoms = GeomTable();
  ctx.rays = RayTable();
  ctx.ray_ignore = RayIgnoreList();
  ctx.ray_test = RayTestState();
  ctx.triggers = CollisionTriggerList();
  ctx.joints = std::vector<dJointID>();
  ctx.world_bodies = WorldBodies();
  ctx.ray_count = 0;
  ctx.trimesh_triangles = 0;
  ctx.step_budget = StepBudget();
  ctx.last_contact = LastContact();
  ctx.ground = GroundGrid();
  ctx.sleeping = SleepSettings();
  ctx.mesh_geoms = std::unordered_map<dGeomID, uint64_t>();
  ctx.deferred_removals = std::vector<DeferredRemoval>();
  ctx.broken = false;
}

}  // namespace

bool init_world(PhysicsContext& ctx) {
  if (ctx.initialised) {
    release_world(ctx);
    dCloseODE();
    ctx.initialised = false;  // until dInitODE2 succeeds again
  }
  forget_previous_world(ctx);
  dSetErrorHandler(ode_error_handler);
  dSetDebugHandler(ode_debug_handler);
  dSetMessageHandler(ode_message_handler);
  install_ode_allocator();
  if (dInitODE2(0) == 0) return false;
  // QuickStep shuffles its constraints with ODE's one random generator, whose seed outlives
  // worlds and dCloseODE: every world starts from the seed of a fresh process.
  dRandSetSeed(0);

  // The world's three objects are made before any is kept, so that memory running out leaves no
  // world half made (nor one the next "init" would not release).
  dWorldID world = nullptr;
  dSpaceID space = nullptr;
  try {
    world = dWorldCreate();
    // The step takes the memory it needs and no more: ODE's default reserves a fifth more, which
    // at the body cap is 7 MiB.
    dWorldStepReserveInfo reserve{static_cast<unsigned>(sizeof(dWorldStepReserveInfo)), 1.0f,
                                  dWORLDSTEP_RESERVESIZE_DEFAULT};
    dWorldSetStepMemoryReservationPolicy(world, &reserve);
    space = dHashSpaceCreate(nullptr);
    ctx.contact_group = dJointGroupCreate(0);
  } catch (...) {
    if (space) dSpaceDestroy(space);
    if (world) dWorldDestroy(world);
    dCloseODE();
    throw;
  }
  ctx.world = world;
  ctx.space = space;
  // Static scenery never pairs with static scenery (the near callback would drop the pair), nor
  // (once set_sleeping turns sleeping on) a sleeping body with either, and a step that met a pile
  // once does not keep its buffers for the rest of the match.
  dHashSpaceSetFixedApart(ctx.space, 1);
  dHashSpaceSetBufferLimit(ctx.space, k_space_buffer_bytes);
  ctx.ray_index.attach(ctx.space);
  dWorldSetGravity(ctx.world, 0, -9.8f, 0);
  dWorldSetLinearDamping(ctx.world, 0.01f);
  dWorldSetAngularDamping(ctx.world, 0.01f);
  ctx.initialised = true;

  // One location serves every world: the game keeps each location it makes until the map ends.
  if (ctx.host_location == 0) {
    float x = 0, y = 0;
    ctx.host_location = call_host(ctx.host.host_location_create, &x, &y);
  }
  diagnostic("[PHYSICS] Initialized\n");
  return true;
}

namespace {

// Whether the two bodies are joined by a joint other than a contact. ODE's test walks the first
// body's joints, among them every contact joint the pass has made so far, so it is asked only for
// bodies that have such a joint at all.
bool joined(PhysicsContext& ctx, dBodyID b1, dBodyID b2) {
  if (ctx.joints.empty()) return false;
  if (ctx.world_bodies.at(b1).joints == 0 || ctx.world_bodies.at(b2).joints == 0) return false;
  return dAreConnectedExcluding(b1, b2, dJointTypeContact) != 0;
}

}  // namespace

void world_near_callback(void* data, dGeomID o1, dGeomID o2) {
  PhysicsContext& ctx = *static_cast<PhysicsContext*>(data);
  // After an ODE failure inside the pass the world is not stepped; nothing more is asked of it.
  if (ctx.broken) return;
  int c1 = dGeomGetClass(o1), c2 = dGeomGetClass(o2);
  dBodyID b1 = dGeomGetBody(o1);
  dBodyID b2 = dGeomGetBody(o2);
  // Two geoms without a body (static boxes and meshes, the ground, shapes a removed body left
  // behind) can move nothing: their joints would join nothing, and scenery touching scenery is no
  // collision to report. Rays keep reporting what they cross. Trimeshes are always static, so this
  // also keeps two meshes from meeting: OPCODE builds no tree for a mesh of one triangle, and its
  // mesh-against-mesh test would read the trees of both.
  if (!b1 && !b2 && c1 != dRayClass && c2 != dRayClass) return;
  if (b1 && b2 && joined(ctx, b1, b2)) return;
  bool with_ray = c1 == dRayClass || c2 == dRayClass;
  if (!take_pair(ctx, with_ray)) {
    // Every later pair would be refused too: the space need not hand over any more.
    if (pairs_all_spent(ctx)) dHashSpaceStopCollide(ctx.space);
    return;
  }
  // A ray's triangles are not on the budget (a ray test meets few).
  if (c1 == dTriMeshClass && !with_ray && !mesh_pair_fits(ctx, o1, o2)) return;
  if (c2 == dTriMeshClass && !with_ray && !mesh_pair_fits(ctx, o2, o1)) return;

  dContact contacts[k_max_contacts];
  fill_contact_surface(contacts);
  // A ray meets the ground as in a ray test: at its nearest crossing, found piece by piece, since
  // in one piece a long ray over the ground would cost the square of its length on every step.
  bool ray_on_ground =
      (c1 == dRayClass && c2 == dHeightfieldClass) || (c1 == dHeightfieldClass && c2 == dRayClass);
  int count = ray_on_ground ? collide_ray_with_heightfield(ctx, o1, o2, contacts[0].geom)
                            : dCollide(o1, o2, k_max_contacts, &contacts[0].geom, sizeof(dContact));
  count = keep_usable_contacts(contacts, count);
  if (count == 0) return;

  record_contact(ctx, o1, o2, contacts[0]);
  // A ray contact's depth is its distance from the ray's origin, not a penetration: as a joint it
  // would shove the body at ERP x depth / step. Rays only report.
  if (with_ray) return;
  count = take_contacts(ctx, count);
  for (int i = 0; i < count; ++i) {
    dJointID joint = dJointCreateContact(ctx.world, ctx.contact_group, &contacts[i]);
    dJointAttach(joint, b1, b2);
  }
}

namespace {

// One line for a step in which a geom cut so much of the ground that its zone kept only the
// deepest cells up to their budget.
void report_ground_cut(PhysicsContext& ctx) {
  if (!ctx.ground.data) return;
  int cut = dGeomHeightfieldDataZonesCut(ctx.ground.data);
  if (cut == 0) return;
  diagnostic(
      "[PHYSICS] update: %d geoms cut more than %u cells of the ground; each kept its deepest "
      "%u\n",
      cut, static_cast<unsigned>(k_ground_cell_budget),
      static_cast<unsigned>(k_ground_cell_budget));
}

}  // namespace

void step_world(PhysicsContext& ctx, float step) {
  disable_bodies_out_of_bound(ctx);
  start_step_budget(ctx);
  // Zones cut by ray tests since the last step are not this step's.
  if (ctx.ground.data) dGeomHeightfieldDataZonesCut(ctx.ground.data);
  ++ctx.collide_pass_depth;
  try {
    TriangleBudgetScope triangle_budget(ctx);
    dSpaceCollide(ctx.space, &ctx, world_near_callback);
  } catch (...) {
    // Whatever left the pass (an ODE error, memory that ran out) left it half done: the world is
    // broken, and the removals asked for in the pass go with it at the next "init".
    --ctx.collide_pass_depth;
    ctx.broken = true;
    ctx.deferred_removals.clear();
    throw;
  }
  --ctx.collide_pass_depth;
  report_ground_cut(ctx);
  // A command sent from a callback may have found ODE failing: that world is not stepped.
  if (ctx.broken) {
    ctx.deferred_removals.clear();
    throw OdeFailure{0};
  }
  if (ctx.collide_pass_depth == 0) run_deferred_removals(ctx);
  try {
    dWorldQuickStep(ctx.world, step);
    ctx.world_bodies.note_step();
    if (ctx.sleeping.on) count_sleepers(ctx);
    dJointGroupEmpty(ctx.contact_group);
  } catch (...) {
    ctx.broken = true;  // a step cut short leaves the bodies half moved
    throw;
  }
  // Checked after the step as well, so that a ray test before the next "update" (its own collide
  // pass) never meets a body that the step carried out of the bound.
  disable_bodies_the_step_moved_out_of_bound(ctx);
  // The boxes of what the step moved, read now rather than by the first ray test after it; the
  // next collide pass finds them up to date and does not compute them again. A world without a
  // ray has no ray test to come before its next ray: the index waits for that (its first build
  // took 75 ms of the first update of 150,000 static boxes).
  if (ctx.ray_count > 0) ctx.ray_index.refresh();
  release_step_memory_after_a_spike(ctx);
}

}  // namespace phys

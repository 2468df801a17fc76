#include "physics/step_budget.h"

#include <algorithm>
#include <new>

#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

// The context of the collide pass in progress, for ODE's triangle callback.
PhysicsContext* g_triangle_pass = nullptr;

// Takes `amount` from the budget when all of it fits; otherwise marks it spent and tells whether
// that happened just now (its line is due).
bool take(WorkBudget& budget, size_t amount, bool* newly_spent) {
  *newly_spent = false;
  if (!budget.spent && amount <= budget.limit - budget.used) {
    budget.used += amount;
    return true;
  }
  *newly_spent = !budget.spent;
  budget.spent = true;
  return false;
}

void report_triangles_spent(const WorkBudget& budget) {
  diagnostic(
      "[PHYSICS] update: %u mesh triangles tested, the most a step takes; the rest are "
      "skipped\n",
      static_cast<unsigned>(budget.used));
}

}  // namespace

void start_step_budget(PhysicsContext& ctx) {
  const WorldLimits& limits = ctx.limits;
  size_t bodies = ctx.world_bodies.size();
  size_t largest = ctx.step_budget.largest_step_work;  // outlives the pass
  ctx.step_budget = StepBudget{};
  ctx.step_budget.largest_step_work = largest;
  ctx.step_budget.pairs.limit = std::max(limits.step_pairs, limits.step_pairs_per_body * bodies);
  ctx.step_budget.ray_pairs.limit = limits.step_ray_pairs;
  ctx.step_budget.contacts.limit =
      std::max(limits.step_contacts, limits.step_contacts_per_body * bodies);
  ctx.step_budget.triangles.limit = limits.step_triangles;
  ctx.step_budget.callback_runs.limit = limits.step_callback_runs;
}

bool take_pair(PhysicsContext& ctx, bool with_ray) {
  WorkBudget& budget = with_ray ? ctx.step_budget.ray_pairs : ctx.step_budget.pairs;
  bool newly_spent;
  if (take(budget, 1, &newly_spent)) return true;
  if (newly_spent) {
    diagnostic("[PHYSICS] update: %u %s collided, the most a step takes; the rest are skipped\n",
               static_cast<unsigned>(budget.used), with_ray ? "pairs with a ray" : "pairs");
  }
  return false;
}

bool pairs_all_spent(const PhysicsContext& ctx) {
  return ctx.step_budget.pairs.spent && (ctx.step_budget.ray_pairs.spent || ctx.ray_count == 0);
}

int take_contacts(PhysicsContext& ctx, int wanted) {
  WorkBudget& budget = ctx.step_budget.contacts;
  size_t room = budget.limit - budget.used;
  size_t granted = static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted) : room;
  budget.used += granted;
  if (granted < static_cast<size_t>(wanted) && !budget.spent) {
    budget.spent = true;
    diagnostic(
        "[PHYSICS] update: %u contact joints made, the most a step takes; the step goes "
        "on with fewer contacts\n",
        static_cast<unsigned>(budget.used));
  }
  return static_cast<int>(granted);
}

bool take_callback_runs(PhysicsContext& ctx, size_t runs) {
  WorkBudget& budget = ctx.step_budget.callback_runs;
  bool newly_spent;
  if (take(budget, runs, &newly_spent)) return true;
  if (newly_spent) {
    diagnostic(
        "[PHYSICS] update: %u collision callback runs, the most a step takes; later contacts "
        "run none\n",
        static_cast<unsigned>(budget.used));
  }
  return false;
}

bool mesh_pair_fits(PhysicsContext& ctx, dGeomID mesh, dGeomID other) {
  WorkBudget& budget = ctx.step_budget.triangles;
  if (budget.spent) return false;
  dReal box[6], near[6];
  dGeomGetAABB(mesh, box);
  dGeomGetAABB(other, near);
  // The share of the mesh's box that the other's box covers, axis by axis (a flat axis counts
  // whole).
  double share = 1;
  for (int axis = 0; axis < 3; ++axis) {
    double low = std::max(box[2 * axis], near[2 * axis]);
    double high = std::min(box[2 * axis + 1], near[2 * axis + 1]);
    double extent = static_cast<double>(box[2 * axis + 1]) - box[2 * axis];
    if (extent > 0) share *= std::clamp((high - low) / extent, 0.0, 1.0);
  }
  double expected = share * static_cast<double>(dGeomTriMeshGetTriangleCount(mesh));
  if (expected <= static_cast<double>(budget.limit - budget.used)) return true;
  budget.spent = true;
  report_triangles_spent(budget);
  return false;
}

int triangle_test_allowed(dGeomID, dGeomID other, int) {
  PhysicsContext* ctx = g_triangle_pass;
  if (!ctx || dGeomGetClass(other) == dRayClass) return 1;
  WorkBudget& budget = ctx->step_budget.triangles;
  bool newly_spent;
  if (take(budget, 1, &newly_spent)) return 1;
  if (newly_spent) report_triangles_spent(budget);
  return 0;
}

TriangleBudgetScope::TriangleBudgetScope(PhysicsContext& ctx) : previous_(g_triangle_pass) {
  g_triangle_pass = &ctx;
}

TriangleBudgetScope::~TriangleBudgetScope() { g_triangle_pass = previous_; }

void release_step_memory_after_a_spike(PhysicsContext& ctx) {
  StepBudget& budget = ctx.step_budget;
  size_t work = ctx.world_bodies.size() + ctx.joints.size() + budget.contacts.used;
  bool spike =
      budget.largest_step_work > k_step_memory_spike && 4 * work < budget.largest_step_work;
  if (spike) {
    // The contact group keeps the blocks of its largest step too: an empty one takes its place
    // (made first; when memory runs out, the old one stays, and the step that has been made
    // does not fail for memory that was to be given back).
    dWorldCleanupWorkingMemory(ctx.world);
    try {
      dJointGroupID fresh = dJointGroupCreate(0);
      dJointGroupDestroy(ctx.contact_group);
      ctx.contact_group = fresh;
    } catch (const std::bad_alloc&) {
    }
    budget.largest_step_work = work;
    return;
  }
  budget.largest_step_work = std::max(budget.largest_step_work, work);
}

}  // namespace phys

// The budgets of one collide pass, each for one kind of work, so that one kind never spends
// another's: pairs handed to the colliders that may make contact joints, pairs with a ray,
// contact joints made, triangles of trimeshes tested, and collision callback runs. A pile of
// bodies in one spot makes every pair touch, up to 8 joints each; 10,000 rays over a row of boxes
// make pairs of their own; a huge box cut by a huge mesh tests a million triangles; every
// recorded contact runs every callback. Past a budget the step goes on without that work, and one
// line says so, instead of taking the game's memory and seconds of its time.
#pragma once

#include <cstddef>

#include "physics/ode_types.h"

namespace phys {

struct PhysicsContext;

// One budget of the current collide pass: its limit, what is used, and whether its line was
// printed.
struct WorkBudget {
  size_t limit = 0;
  size_t used = 0;
  bool spent = false;
};

// What the current collide pass has used.
struct StepBudget {
  // The budgets of this pass, from the world's limits and its bodies.
  WorkBudget pairs;
  WorkBudget ray_pairs;
  WorkBudget contacts;
  WorkBudget triangles;
  WorkBudget callback_runs;
  // The most work of any step since ODE's step memory was last given back: bodies, joints and
  // contact joints (see release_step_memory_after_a_spike).
  size_t largest_step_work = 0;
};

// Starts a fresh budget for the collide pass about to run.
void start_step_budget(PhysicsContext& ctx);

// Whether one more pair may be handed to a collider: a pair with a ray takes from the ray pairs'
// budget, any other from the pairs'. Once a budget is spent, prints one line in this pass and
// answers false.
bool take_pair(PhysicsContext& ctx, bool with_ray);

// Whether no pair the pass could still hand over may be taken: the pairs' budget is spent, and
// the ray pairs' too or the world has no ray. The pass may stop there.
bool pairs_all_spent(const PhysicsContext& ctx);

// How many of `wanted` contact joints may still be made in this pass; prints one line in this pass
// when that is fewer.
int take_contacts(PhysicsContext& ctx, int wanted);

// Whether the callbacks of one recorded contact, `runs` of them, may all run in this pass; once
// the budget is spent, prints one line in this pass and answers false.
bool take_callback_runs(PhysicsContext& ctx, size_t runs);

// Whether the pass may test the triangles of `mesh` against `other`: not once the triangle
// budget is spent, nor when the triangles under the two geoms' common box, as many as the mesh's
// share of its own box there would hold, are more than the budget has left (then it is spent, with
// its line). A mesh's tree hands every triangle under a huge geom to the collider, and testing
// them costs seconds before a single one is refused.
bool mesh_pair_fits(PhysicsContext& ctx, dGeomID mesh, dGeomID other);

// Called by ODE for each triangle of a trimesh geom that a collider is about to test (the
// geom's triangle callback): outside a collide pass, and for rays, always 1; inside one, 1 while
// the triangle budget lasts, then 0 (the triangle is left out) and one line.
int triangle_test_allowed(dGeomID mesh, dGeomID other, int triangle);

// Makes `ctx` the context whose pass triangle_test_allowed counts for, for the life of the scope
// (ODE's triangle callback carries no data of the caller).
class TriangleBudgetScope {
 public:
  explicit TriangleBudgetScope(PhysicsContext& ctx);
  ~TriangleBudgetScope();
  TriangleBudgetScope(const TriangleBudgetScope&) = delete;
  TriangleBudgetScope& operator=(const TriangleBudgetScope&) = delete;

 private:
  PhysicsContext* previous_;
};

// ODE keeps the working memory of its largest step for as long as the world lives, and the contact
// group the blocks of its most contact joints. After a step
// that needed far less than the largest since that memory was last given back (a quarter), and
// when the largest was large (k_step_memory_spike), the memory goes back to the heap, so that a
// spike (a pile that came apart, bodies removed) does not hold the game's memory for the rest of
// the match. A world that steps at the same size keeps it, since taking it afresh every step costs
// the pages' first touch again (a fifth of a 10,000-box step). Memory alone: no result changes.
void release_step_memory_after_a_spike(PhysicsContext& ctx);

// The step work, in bodies, joints and contact joints, above which a spike's memory is released.
constexpr size_t k_step_memory_spike = 4000;

}  // namespace phys

// The budgets of one collide pass: pairs handed to the colliders and contact joints made. A pile
// of bodies in one spot makes every pair touch, up to 8 joints each; past the budgets the step
// goes on with fewer contacts, and one line says so, instead of taking the game's memory and
// seconds of its time.
#pragma once

#include <cstddef>

namespace phys {

struct PhysicsContext;

// What the current collide pass has used.
struct StepBudget {
  // The budgets of this pass, from the world's limits and its bodies.
  size_t pair_limit = 0;
  size_t contact_limit = 0;
  size_t pairs = 0;
  size_t contacts = 0;
  bool pairs_spent = false;
  bool contacts_spent = false;
};

// Starts a fresh budget for the collide pass about to run.
void start_step_budget(PhysicsContext& ctx);

// Whether one more pair may be handed to a collider; once the budget is spent, prints one line in
// this pass and answers false.
bool take_pair(PhysicsContext& ctx);

// How many of `wanted` contact joints may still be made in this pass; prints one line in this pass
// when that is fewer.
int take_contacts(PhysicsContext& ctx, int wanted);

}  // namespace phys

/*
 * Counters in ctx.step_budget, reset before each collide pass, from which the near callback draws
 * one pair before colliding and then its joints.
 */
#include "physics/step_budget.h"

#include <algorithm>

#include "physics/physics_context.h"
#include "text/diagnostics.h"

namespace phys {

void start_step_budget(PhysicsContext& ctx) {
  const WorldLimits& limits = ctx.limits;
  size_t bodies = ctx.world_bodies.size();
  ctx.step_budget = StepBudget{};
  // The larger figure wins: with a floor of 100 and 10 per body, 5 bodies get 100 and 20 get 200.
  ctx.step_budget.pair_limit = std::max(limits.step_pairs, limits.step_pairs_per_body * bodies);
  ctx.step_budget.contact_limit =
      std::max(limits.step_contacts, limits.step_contacts_per_body * bodies);
}

bool take_pair(PhysicsContext& ctx) {
  StepBudget& budget = ctx.step_budget;
  // Counted before colliding, so a pair that turns out not to touch uses budget too.
  if (budget.pairs < budget.pair_limit) {
    ++budget.pairs;
    return true;
  }
  if (!budget.pairs_spent) {
    budget.pairs_spent = true;
    diagnostic("[PHYSICS] update: %u pairs collided, the most a step takes; the rest are skipped\n",
               static_cast<unsigned>(budget.pairs));
  }
  return false;
}

int take_contacts(PhysicsContext& ctx, int wanted) {
  StepBudget& budget = ctx.step_budget;
  // Cannot wrap below zero, since no grant exceeds the room left.
  size_t room = budget.contact_limit - budget.contacts;
  // `wanted` must not be negative, as the cast would make it huge and grant all the room. With
  // room for 3, a request for 8 gets 3 and the next gets 0.
  size_t granted = static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted) : room;
  budget.contacts += granted;
  if (granted < static_cast<size_t>(wanted) && !budget.contacts_spent) {
    budget.contacts_spent = true;
    diagnostic(
        "[PHYSICS] update: %u contact joints made, the most a step takes; the step goes "
        "on with fewer contacts\n",
        static_cast<unsigned>(budget.contacts));
  }
  return static_cast<int>(granted);
}

}  // namespace phys

#include "physics/step_budget.h"

#include "physics/physics_context.h"
#include "text/diagnostics.h"

namespace phys {

void start_step_budget(PhysicsContext& ctx) { ctx.step_budget = StepBudget{}; }

bool take_pair(PhysicsContext& ctx) {
  StepBudget& budget = ctx.step_budget;
  if (budget.pairs < ctx.limits.step_pairs) {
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
  size_t room = ctx.limits.step_contacts - budget.contacts;
  size_t granted = static_cast<size_t>(wanted) < room ? static_cast<size_t>(wanted) : room;
  budget.contacts += granted;
  if (granted < static_cast<size_t>(wanted) && !budget.contacts_spent) {
    budget.contacts_spent = true;
    diagnostic("[PHYSICS] update: %u contact joints made, the most a step takes; the step goes "
               "on with fewer contacts\n",
               static_cast<unsigned>(budget.contacts));
  }
  return static_cast<int>(granted);
}

}  // namespace phys

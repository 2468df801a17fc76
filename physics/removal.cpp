#include "physics/removal.h"

#include <algorithm>

#include "physics/geom_lifetime.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/sleeping.h"

namespace phys {
namespace {

using Kind = DeferredRemoval::Kind;

// Destroys the object now and drops its table entry, if the entry still names it.
void remove_now(PhysicsContext& ctx, const DeferredRemoval& removal) {
  switch (removal.kind) {
    case Kind::body: {
      auto body = static_cast<dBodyID>(removal.object);
      // The bodies joined to it hang free once it is gone; its shapes stay as scenery, which
      // holds what rests on them.
      std::vector<dBodyID> joined = joined_bodies(ctx, body);
      // ODE's destruction may run out of memory, and then leaves the body as it was.
      dBodyDestroy(body);
      ctx.world_bodies.remove(body);
      for (dBodyID other : joined) wake_body(ctx, other);
      auto found = ctx.bodies.find(removal.id);
      if (found != ctx.bodies.end() && found->second.body == body) ctx.bodies.erase(found);
      break;
    }
    case Kind::geom:
    case Kind::ray: {
      auto geom = static_cast<dGeomID>(removal.object);
      wake_bodies_touching_geom(ctx, geom);  // what rested on it falls
      destroy_geom(ctx, geom);
      auto& table = removal.kind == Kind::geom ? ctx.geoms : ctx.rays;
      auto found = table.find(removal.id);
      if (found != table.end() && found->second == geom) table.erase(found);
      break;
    }
  }
}

void remove_or_defer(PhysicsContext& ctx, const DeferredRemoval& removal) {
  if (ctx.collide_pass_depth == 0) {
    remove_now(ctx, removal);
    return;
  }
  // Asked twice during one pass, the object still goes once.
  auto& queue = ctx.deferred_removals;
  bool queued = std::any_of(queue.begin(), queue.end(),
                            [&](const DeferredRemoval& r) { return r.object == removal.object; });
  if (!queued) queue.push_back(removal);
}

}  // namespace

bool remove_body(PhysicsContext& ctx, int32_t id) {
  auto found = ctx.bodies.find(id);
  if (found == ctx.bodies.end()) return false;
  if (!found->second.body) {
    // A record that a binding command made for an id without a body goes with the command.
    ctx.bodies.erase(found);
    return false;
  }
  remove_or_defer(ctx, {Kind::body, id, found->second.body});
  return true;
}

bool remove_static_geom(PhysicsContext& ctx, int32_t id) {
  auto found = ctx.geoms.find(id);
  if (found == ctx.geoms.end() || !found->second) return false;
  remove_or_defer(ctx, {Kind::geom, id, found->second});
  return true;
}

bool remove_ray(PhysicsContext& ctx, int32_t id) {
  auto found = ctx.rays.find(id);
  if (found == ctx.rays.end() || !found->second) return false;
  remove_or_defer(ctx, {Kind::ray, id, found->second});
  return true;
}

void run_deferred_removals(PhysicsContext& ctx) {
  // A removal may not add another, but take the queue first all the same.
  std::vector<DeferredRemoval> queue;
  queue.swap(ctx.deferred_removals);
  for (const DeferredRemoval& removal : queue) remove_now(ctx, removal);
  queue.clear();
  if (ctx.deferred_removals.empty()) ctx.deferred_removals.swap(queue);  // keep the capacity
}

}  // namespace phys

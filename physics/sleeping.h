// Sleeping bodies: ODE's auto-disabling of resting bodies, turned on per world, and the wakes that
// ODE does not do itself. ODE wakes a sleeping body only when a contact or joint joins it to an
// awake one in a step; every command that changes a body, or takes away or moves what a sleeping
// body rests on, wakes it here.
#pragma once

#include <vector>

#include "physics/ode_types.h"
#include "physics/physics_context.h"

namespace phys {

// Whether the body sleeps: disabled, but not by the world's bound pass.
inline bool body_asleep(const WorldBody& entry) {
  return !entry.parked && !dBodyIsEnabled(entry.body);
}

// After a step, while sleeping is on: counts the bodies that sleep.
void count_sleepers(PhysicsContext& ctx);

// Gives the world and every body in it the settings (off: every sleeping body wakes). Allocates
// nothing, so it cannot fail half way.
void apply_sleep_settings(PhysicsContext& ctx, const SleepSettings& settings);

// While sleeping is on: wakes the body and starts its rest count again (a body the bound pass
// disabled stays so), and wakes the bodies joined to it.
void wake_body(PhysicsContext& ctx, dBodyID body);

// While sleeping is on, the bodies that a joint joins the body to, for waking once the body is
// gone (may run out of memory; empty while sleeping is off or the body has no joint).
std::vector<dBodyID> joined_bodies(PhysicsContext& ctx, dBodyID body);

// While sleeping is on: wakes every sleeping body with a geom whose box touches the box of the
// geom, or of any geom of the body (ODE boxes: min x, max x, min y, ...), before the geom or body
// moves away or goes, or after static scenery came or moved there (a sleeping body and scenery
// never make contacts).
void wake_bodies_touching_geom(PhysicsContext& ctx, dGeomID geom);
void wake_bodies_touching_body(PhysicsContext& ctx, dBodyID body);

// While sleeping is on: wakes every sleeping body (the ground was built anew). Like the two above
// it leaves awake bodies as they are, so that it does nothing at all when no body sleeps.
void wake_all_bodies(PhysicsContext& ctx);

}  // namespace phys

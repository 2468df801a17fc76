// Recording the first contact of a touching pair and running the registered collision callbacks.
#pragma once

#include "physics/contact_state.h"
#include "physics/ode_types.h"

namespace phys {

struct PhysicsContext;

// Called by the world near callback for each pair with at least one contact, before the pair's
// contact joints exist. Returns after every callback it ran has returned.
void record_contact(PhysicsContext& ctx, dGeomID o1, dGeomID o2, const dContact& contact);

// Freezes the ids of a recorded geom that is about to be destroyed.
void contact_forget_geom(LastContact& last_contact, dGeomID geom);

// The body id of one side of the recorded pair: 0 when nothing was recorded or the geom has no
// body. Read from the live geom, or as frozen when it was destroyed.
int32_t contact_body_id(const ContactSide& side);
// The static geom id (ODE user data) of one side: 0 when nothing was recorded or it has none.
int32_t contact_geom_id(const ContactSide& side);

}  // namespace phys

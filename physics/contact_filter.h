// Contacts that a collider gives but no joint can use. ODE's sphere-against-trimesh test, for one,
// gives a zero normal (and a NaN joint) when the sphere's centre lies exactly on a face, an edge
// or a vertex; such a contact must never make a joint or a record.
#pragma once

#include "physics/ode_types.h"

namespace phys {

// Whether the contact's position, normal and depth are finite and its normal is not zero.
bool contact_usable(const dContactGeom& contact);

// Moves the usable contacts of the first `count` to the front, in their order, and returns how
// many there are.
int keep_usable_contacts(dContact* contacts, int count);

// Fills the eight contact records with the one surface every contact joint gets.
void fill_contact_surface(dContact (&contacts)[8]);

}  // namespace phys

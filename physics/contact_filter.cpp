/*
 * Tests contact geometry for finite values and a nonzero normal, and compacts an array in place
 * over the contacts that fail.
 */
#include "physics/contact_filter.h"

#include <cmath>

namespace phys {

bool contact_usable(const dContactGeom& contact) {
  bool nonzero_normal = false;
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(contact.pos[i]) || !std::isfinite(contact.normal[i])) return false;
    if (contact.normal[i] != 0) nonzero_normal = true;
  }
  return nonzero_normal && std::isfinite(contact.depth);
}

int keep_usable_contacts(dContact* contacts, int count) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (!contact_usable(contacts[i].geom)) continue;
    // Only geom moves; the other dContact fields stay in their slots. If contact 0 of three fails,
    // geoms 1 and 2 land in 0 and 1.
    if (kept != i) contacts[kept].geom = contacts[i].geom;
    ++kept;
  }
  return kept;
}

}  // namespace phys

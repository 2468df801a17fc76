#include "binding/sync_bound_bodies.h"

namespace phys {

void sync_bound_bodies(PhysicsContext&) {}

}  // namespace phys

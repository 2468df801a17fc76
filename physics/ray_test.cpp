#include "physics/ray_test.h"

namespace phys {

void ray_forget_geom(PhysicsContext&, dGeomID) {}

}  // namespace phys

#include "physics/contact_report.h"

namespace phys {

void record_contact(PhysicsContext&, dGeomID, dGeomID, const dContact&) {}

void contact_forget_geom(LastContact&, dGeomID) {}

}  // namespace phys

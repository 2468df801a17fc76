// The recorded last contact and the registered collision callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

// Host callback handles in registration order; the same handle may stand several times.
using CollisionTriggerList = std::vector<int32_t>;

// What the contact queries report for one side of the recorded pair. While the geom lives the ids
// are read from it; once it is destroyed they are frozen here.
struct ContactSide {
  dGeomID geom = nullptr;
  bool frozen = false;
  bool has_body = false;
  int32_t body_id = 0;
  int32_t geom_id = 0;
};

// The first contact of the most recently recorded pair.
struct LastContact {
  ContactSide side1;
  ContactSide side2;
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  float depth = 0;
};

}  // namespace phys

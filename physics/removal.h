// Removing bodies, static geoms and rays by id. Outside the collide pass of "update" an object goes
// at once; inside it (a collision callback asked) it stays and answers until the pass has ended,
// and then goes, in the order asked, before the world is stepped: ODE's space must not lose a geom
// while it is walking its pairs.
#pragma once

#include <cstdint>

namespace phys {

struct PhysicsContext;

// An object whose destruction a collision callback asked for while the collide pass ran.
struct DeferredRemoval {
  enum class Kind : uint8_t { body, geom, ray } kind;
  int32_t id;
  void* object;
};

// Each returns false when the id names nothing to remove.
bool remove_body(PhysicsContext& ctx, int32_t id);
bool remove_static_geom(PhysicsContext& ctx, int32_t id);
bool remove_ray(PhysicsContext& ctx, int32_t id);

// Carries out the removals asked for during the pass that has just ended.
void run_deferred_removals(PhysicsContext& ctx);

}  // namespace phys

#include "physics/sleeping.h"

#include <cmath>

#include "physics/world_digest.h"

namespace phys {
namespace {

// Boxes nearer than this count as touching: resting contacts overlap by less than ODE's contact
// depth, and a body woken for nothing only rests again.
constexpr float k_touch_margin = 0.01f;

// ODE's settings of a world that never slept: new bodies copy them with the flag off.
void reset_world_auto_disable(dWorldID world) {
  dWorldSetAutoDisableFlag(world, 0);
  dWorldSetAutoDisableTime(world, 0);
  dWorldSetAutoDisableSteps(world, 10);
  dWorldSetAutoDisableLinearThreshold(world, 0.01f);
  dWorldSetAutoDisableAngularThreshold(world, 0.01f);
}

void set_body_auto_disable(const SleepSettings& settings, WorldBody& entry) {
  dBodyID body = entry.body;
  if (!settings.on) {
    // ODE's flag off also clears the disabled flag: a sleeping body wakes, a parked one stays.
    dBodySetAutoDisableFlag(body, 0);
    if (entry.parked) dBodyDisable(body);
    return;
  }
  dBodySetAutoDisableFlag(body, 1);
  dBodySetAutoDisableTime(body, settings.idle_time);
  dBodySetAutoDisableSteps(body, 1);
  dBodySetAutoDisableLinearThreshold(body, settings.linear_speed);
  dBodySetAutoDisableAngularThreshold(body, settings.angular_speed);
  // An awake body counts its rest from now, under the new settings; a sleeping one sleeps on.
  if (!entry.parked && dBodyIsEnabled(body)) dBodyEnable(body);
}

void wake_entry(WorldBody& entry) {
  if (!entry.parked) dBodyEnable(entry.body);
}

bool boxes_touch(const dReal* a, const float* b) {
  for (int k = 0; k < 3; ++k) {
    if (a[2 * k] > b[2 * k + 1] + k_touch_margin || b[2 * k] > a[2 * k + 1] + k_touch_margin) {
      return false;
    }
  }
  return true;
}

// Wakes the sleeping bodies whose geoms' boxes touch the box. A walk over the world's bodies:
// it allocates nothing, so a command may wake after its last step that can fail.
void wake_bodies_touching_box(PhysicsContext& ctx, const float* box) {
  if (ctx.sleeping.sleepers == 0) return;
  for (WorldBody& entry : ctx.world_bodies) {
    if (!body_asleep(entry)) continue;
    for (dGeomID geom = dBodyGetFirstGeom(entry.body); geom; geom = dBodyGetNextGeom(geom)) {
      dReal other[6];
      dGeomGetAABB(geom, other);
      if (boxes_touch(other, box)) {
        dBodyEnable(entry.body);
        break;
      }
    }
  }
}

// Calls visit for each body that a joint made by a command joins the body to (a collide pass in
// progress has contact joints on it too; ODE's step wakes through those).
template <typename Visit>
void for_each_joined_body(PhysicsContext& ctx, dBodyID body, Visit&& visit) {
  if (ctx.world_bodies.at(body).joints == 0) return;
  int count = dBodyGetNumJoints(body);
  for (int i = 0; i < count; ++i) {
    dJointID joint = dBodyGetJoint(body, i);
    if (dJointGetType(joint) == dJointTypeContact) continue;
    for (int side = 0; side < 2; ++side) {
      dBodyID other = dJointGetBody(joint, side);
      if (other && other != body) visit(other);
    }
  }
}

// The geom's box, false when it has no finite one (a plane, a geom out of the bound).
bool finite_geom_box(dGeomID geom, float* box) {
  dReal aabb[6];
  dGeomGetAABB(geom, aabb);
  for (int k = 0; k < 6; ++k) {
    if (!std::isfinite(aabb[k])) return false;
    box[k] = aabb[k];
  }
  return true;
}

}  // namespace

void count_sleepers(PhysicsContext& ctx) {
  size_t sleepers = 0;
  for (const WorldBody& entry : ctx.world_bodies) {
    if (body_asleep(entry)) ++sleepers;
  }
  ctx.sleeping.sleepers = sleepers;
}

void apply_sleep_settings(PhysicsContext& ctx, const SleepSettings& settings) {
  // The space keeps sleeping bodies apart from one another and from scenery, as it keeps scenery.
  dHashSpaceSetFixedApart(ctx.space, settings.on ? dHashSpaceFixedDisabled : 1);
  reset_world_auto_disable(ctx.world);
  if (settings.on) {
    dWorldSetAutoDisableTime(ctx.world, settings.idle_time);
    dWorldSetAutoDisableSteps(ctx.world, 1);
    dWorldSetAutoDisableLinearThreshold(ctx.world, settings.linear_speed);
    dWorldSetAutoDisableAngularThreshold(ctx.world, settings.angular_speed);
    dWorldSetAutoDisableFlag(ctx.world, 1);
  }
  for (WorldBody& entry : ctx.world_bodies) {
    set_body_auto_disable(settings, entry);
    note_body_settings(ctx, entry.body);
  }
  size_t sleepers = ctx.sleeping.sleepers;
  ctx.sleeping = settings.on ? settings : SleepSettings{};
  // Turned on again, the sleeping bodies sleep on; turned off, none sleeps.
  if (settings.on) ctx.sleeping.sleepers = sleepers;
}

std::vector<dBodyID> joined_bodies(PhysicsContext& ctx, dBodyID body) {
  std::vector<dBodyID> joined;
  if (ctx.sleeping.on)
    for_each_joined_body(ctx, body, [&](dBodyID other) { joined.push_back(other); });
  return joined;
}

void wake_body(PhysicsContext& ctx, dBodyID body) {
  if (!ctx.sleeping.on) return;
  wake_entry(ctx.world_bodies.at(body));
  for_each_joined_body(ctx, body, [&](dBodyID other) { wake_entry(ctx.world_bodies.at(other)); });
}

void wake_bodies_touching_geom(PhysicsContext& ctx, dGeomID geom) {
  if (!ctx.sleeping.on || dGeomGetClass(geom) == dRayClass) return;
  float box[6];
  if (finite_geom_box(geom, box)) {
    wake_bodies_touching_box(ctx, box);
    return;
  }
  wake_all_bodies(ctx);
}

void wake_all_bodies(PhysicsContext& ctx) {
  if (!ctx.sleeping.on || ctx.sleeping.sleepers == 0) return;
  for (WorldBody& entry : ctx.world_bodies) {
    if (body_asleep(entry)) dBodyEnable(entry.body);
  }
}

void wake_bodies_touching_body(PhysicsContext& ctx, dBodyID body) {
  if (!ctx.sleeping.on) return;
  for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom)) {
    wake_bodies_touching_geom(ctx, geom);
  }
}

}  // namespace phys

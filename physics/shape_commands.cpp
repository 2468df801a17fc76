#include "physics/shape_commands.h"

#include <cmath>

#include "physics/body_commands.h"
#include "physics/lookups.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/sleeping.h"
#include "physics/world_digest.h"
#include "protocol/reply_words.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

// Unfreezing leaves this limit rather than ODE's "no limit"; scripts may rely on it.
constexpr float k_unfrozen_max_angular_speed = 1000;

bool finite_with_finite_inverse(float value) {
  return std::isfinite(value) && value > 0 && std::isfinite(1 / value);
}

// Whether ODE can invert the mass. Every mass made here has a diagonal inertia, so a finite
// positive mass and diagonal with finite inverses are enough; a tiny box or a huge mass would
// otherwise give a singular inertia and fill the world with NaN.
bool mass_usable(const dMass& mass) {
  if (!finite_with_finite_inverse(mass.mass)) return false;
  for (int i = 0; i < 3; ++i) {
    if (!finite_with_finite_inverse(mass.I[i * 4 + i])) return false;
  }
  return true;
}

// The named body, when the mass is one ODE can take; otherwise null after replying "bad value"
// (before any lookup, so nothing changes) or "not found".
BodyRecord* body_for_mass(CommandCall& call, const dMass& mass) {
  if (!mass_usable(mass)) {
    call.reply(k_reply_bad_value);
    return nullptr;
  }
  return body_arg(call);
}

// Attaches one more shape geom, made by `make_geom` in the world's space, to the named body and
// gives the body the shape's mass. Earlier shapes stay attached and keep colliding.
template <typename MakeGeom>
void add_shape(CommandCall& call, const dMass& mass, MakeGeom&& make_geom) {
  BodyRecord* record = body_for_mass(call, mass);
  if (!record) return;
  call.ctx.ray_index.make_room();
  dGeomID geom = make_geom(call.ctx.space);
  dGeomSetBody(geom, record->body);
  dBodySetMass(record->body, &mass);
  set_geom_bits(geom);
  // A body that the bound pass disabled keeps its new shape out of the space's pairs too.
  if (call.ctx.world_bodies.at(record->body).parked) dGeomDisable(geom);
  note_body_settings(call.ctx, record->body);
  record->geom = geom;
  // A new shape and mass: a sleeping body wakes under them.
  wake_body(call.ctx, record->body);
}

void set_mass(CommandCall& call, const dMass& mass) {
  if (BodyRecord* record = body_for_mass(call, mass)) {
    dBodySetMass(record->body, &mass);
    note_body_settings(call.ctx, record->body);
    wake_body(call.ctx, record->body);
  }
}

// ODE's damping scales multiply the velocity by (1 - scale) each step: outside [0, 1] they
// amplify it until it overflows.
bool damping_ok(float scale) { return scale >= 0 && scale <= 1; }

}  // namespace

void handle_set_shape_box(CommandCall& call) {
  float lx = call.real_arg(2), ly = call.real_arg(3), lz = call.real_arg(4);
  dMass mass;
  dMassSetZero(&mass);
  dMassSetBoxTotal(&mass, 1, lx, ly, lz);
  add_shape(call, mass, [&](dSpaceID space) { return dCreateBox(space, lx, ly, lz); });
}

void handle_set_shape_sphere(CommandCall& call) {
  float radius = call.real_arg(2);
  dMass mass;
  dMassSetZero(&mass);
  dMassSetSphereTotal(&mass, 1, radius);
  add_shape(call, mass, [&](dSpaceID space) { return dCreateSphere(space, radius); });
}

// The mass lies along the body's Y axis (direction 2) while ODE's capsule geom lies along Z;
// scripts are tuned to that pairing, so it stays.
void handle_set_shape_capsule(CommandCall& call) {
  float radius = call.real_arg(2), length = call.real_arg(3);
  dMass mass;
  dMassSetZero(&mass);
  dMassSetCapsuleTotal(&mass, 1, 2, radius, length);
  add_shape(call, mass, [&](dSpaceID space) {
    diagnostic("[PHYSICS] set shape capsula %f %f\n", radius, length);
    return dCreateCapsule(space, radius, length);
  });
}

void handle_set_body_damping(CommandCall& call) {
  float linear = call.real_arg(2), angular = call.real_arg(3);
  if (!damping_ok(linear) || !damping_ok(angular)) {
    call.reply(k_reply_bad_value);
    return;
  }
  if (BodyRecord* record = body_arg(call)) {
    dBodySetDamping(record->body, linear, angular);
    note_body_settings(call.ctx, record->body);
    wake_body(call.ctx, record->body);
  }
}

void handle_set_mass_box(CommandCall& call) {
  dMass mass;
  dMassSetZero(&mass);
  dMassSetBoxTotal(&mass, call.real_arg(2), call.real_arg(3), call.real_arg(4), call.real_arg(5));
  set_mass(call, mass);
}

void handle_set_mass_sphere(CommandCall& call) {
  dMass mass;
  dMassSetZero(&mass);
  dMassSetSphereTotal(&mass, call.real_arg(3), call.real_arg(2));
  set_mass(call, mass);
}

// A frozen body's rotation is locked inside the solver as well (ODE's rotation lock): the normals
// of its contacts hold it up without turning it, so uneven contacts leave no turn for the speed
// limit to throw away and no slide with it; the per-step synchronisation resets its orientation.
void handle_freeze_rotations(CommandCall& call) {
  BodyRecord* record = body_arg(call);
  if (!record) return;
  record->freeze_rotation = call.int_arg(2) != 0;
  call.ctx.bodies.note_decorated();
  dBodySetMaxAngularSpeed(record->body, record->freeze_rotation ? 0 : k_unfrozen_max_angular_speed);
  dBodySetRotationLocked(record->body, record->freeze_rotation ? 1 : 0);
  note_body_settings(call.ctx, record->body);
  wake_body(call.ctx, record->body);
  diagnostic("[PHYSICS] freezerot %d\n", record->freeze_rotation ? 1 : 0);
}

// A universal joint with ODE's default anchor and axes, in no joint group. A side whose id has no
// body is the static environment; a joint with no body on either side would join nothing.
void handle_create_ball_joint(CommandCall& call) {
  PhysicsContext& ctx = call.ctx;
  auto body_or_null = [&](size_t token) {
    BodyRecord* record = live_body(ctx, call.int_arg(token));
    return record ? record->body : nullptr;
  };
  dBodyID first = body_or_null(1);
  dBodyID second = body_or_null(2);
  if (!first && !second) {
    call.reply(k_reply_not_found);
    return;
  }
  if (first == second) {
    call.reply(k_reply_bad_value);
    return;
  }
  // Nothing is made when the list cannot grow; it grows by doubling, not a joint at a time.
  if (ctx.joints.size() == ctx.joints.capacity()) ctx.joints.reserve(2 * ctx.joints.size() + 16);
  dJointID joint = dJointCreateUniversal(ctx.world, nullptr);
  dJointAttach(joint, first, second);
  ctx.joints.push_back(joint);
  for (dBodyID side : {first, second}) {
    if (side) ++ctx.world_bodies.at(side).joints;
  }
  // The joint wakes both sides, and the step wakes what joins them.
  for (dBodyID side : {first, second}) {
    if (side) wake_body(ctx, side);
  }
}

}  // namespace phys

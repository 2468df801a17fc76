#include "physics/body_commands.h"

#include <cmath>

#include "physics/lookups.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/removal.h"
#include "physics/sleeping.h"
#include "physics/table_slot.h"
#include "physics/world_bounds.h"
#include "physics/world_digest.h"
#include "protocol/reply_words.h"

namespace phys {
namespace {

using BodyVectorSetter = void (*)(dBodyID, dReal, dReal, dReal);
using BodyVectorGetter = const dReal* (*)(dBodyID);

// Hands tokens 2, 3 and 4 to one ODE setter of the named body.
void set_body_vector(CommandCall& call, BodyVectorSetter set) {
  if (BodyRecord* record = body_arg(call)) {
    set(record->body, call.real_arg(2), call.real_arg(3), call.real_arg(4));
    wake_body(call.ctx, record->body);
  }
}

// Replies the first three values that one ODE getter gives for the named body.
void reply_body_vector(CommandCall& call, BodyVectorGetter get) {
  if (BodyRecord* record = body_arg(call)) {
    const dReal* v = get(record->body);
    call.reply_reals(v[0], v[1], v[2]);
  }
}

}  // namespace

BodyRecord* body_arg(CommandCall& call, size_t token) {
  BodyRecord* record = live_body(call.ctx, call.int_arg(token));
  if (!record) call.reply(k_reply_not_found);
  return record;
}

void handle_create_body(CommandCall& call) {
  PhysicsContext& ctx = call.ctx;
  int32_t id = call.int_arg(1);
  TableSlot slot(ctx.bodies, id);
  BodyRecord record;
  record.body = dBodyCreate(ctx.world);
  dBodySetPosition(record.body, 0, 0, 0);
  // A zero axis gives the identity.
  dMatrix3 rotation;
  dRFromAxisAndAngle(rotation, 0, 0, 0, 0);
  dBodySetRotation(record.body, rotation);
  dBodySetData(record.body, id_to_user_data(id));
  try {
    ctx.world_bodies.add(record.body);
  } catch (...) {
    dBodyDestroy(record.body);
    throw;
  }
  note_body_settings(ctx, record.body);
  // An earlier body under this id stays in the world, unreachable by command.
  if (dBodyID earlier = slot.value().body) ctx.world_bodies.at(earlier).named = false;
  slot.keep(record);
}

void handle_remove_body(CommandCall& call) {
  if (!remove_body(call.ctx, call.int_arg(1))) call.reply(k_reply_not_found);
}

void handle_set_position(CommandCall& call) {
  if (BodyRecord* record = body_arg(call)) {
    // What rested on the body must not stay hanging where it was.
    wake_bodies_touching_body(call.ctx, record->body);
    dBodySetPosition(record->body, call.real_arg(2), call.real_arg(3), call.real_arg(4));
    note_body_placed(call.ctx, record->body);  // a body that had left the bound moves again
    wake_body(call.ctx, record->body);
  }
}

void handle_set_linear_vel(CommandCall& call) { set_body_vector(call, dBodySetLinearVel); }

void handle_set_angular_vel(CommandCall& call) { set_body_vector(call, dBodySetAngularVel); }

void handle_set_rotation(CommandCall& call) {
  if (BodyRecord* record = body_arg(call)) {
    dMatrix3 rotation;
    dRFromEulerAngles(rotation, call.real_arg(2), call.real_arg(3), call.real_arg(4));
    wake_bodies_touching_body(call.ctx, record->body);
    dBodySetRotation(record->body, rotation);
    wake_body(call.ctx, record->body);
    call.ctx.world_bodies.mark_unstepped(record->body, k_rotation_given);
  }
}

void handle_get_position(CommandCall& call) { reply_body_vector(call, dBodyGetPosition); }

// The first row of the row-major rotation matrix, not angles.
void handle_get_rotation(CommandCall& call) { reply_body_vector(call, dBodyGetRotation); }

void handle_get_linear_velocity(CommandCall& call) { reply_body_vector(call, dBodyGetLinearVel); }

void handle_add_force(CommandCall& call) {
  BodyRecord* record = body_arg(call);
  if (!record) return;
  float fx = call.real_arg(2), fy = call.real_arg(3), fz = call.real_arg(4);
  // Each force is finite, but enough of them before one step could sum to infinity.
  const dReal* sum = dBodyGetForce(record->body);
  if (!std::isfinite(sum[0] + fx) || !std::isfinite(sum[1] + fy) || !std::isfinite(sum[2] + fz)) {
    call.reply(k_reply_bad_value);
    return;
  }
  dBodyAddForce(record->body, fx, fy, fz);
  wake_body(call.ctx, record->body);
  call.ctx.world_bodies.mark_unstepped(record->body, k_force_added);
}

}  // namespace phys

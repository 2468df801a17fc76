#include "binding/sync_bound_bodies.h"

#include <cmath>

#include "binding/find_bone.h"
#include "binding/host_model.h"
#include "host/float_control.h"
#include "host/host_memory.h"
#include "physics/body_state.h"
#include "physics/context_parts.h"
#include "physics/world_bounds.h"
#include "physics/world_scale.h"

namespace phys {
namespace {

// A body's pose in the game's terms: position in game units with the record's offset added, the
// height above the terrain, and the rotation in the order the bone stores it.
struct GamePose {
  float x, y, height;
  float rotation[4];
};

// Reads the body's pose and fills everything but the height, which needs the host.
GamePose body_pose(const BodyRecord& record, const BodyState& state) {
  const float* position = state.position;
  const float* q = state.quaternion;
  GamePose pose;
  pose.x = position[0] * k_game_units_per_world_unit + record.offset[0];
  pose.y = position[2] * k_game_units_per_world_unit + record.offset[2];
  pose.height = 0;
  // ODE's (w, x, y, z) in world axes to (x, y, z, w) in game axes. Swapping world Y and Z mirrors
  // the axes, which reverses the sense of rotation: the mirrored quaternion is (w, -v'), the same
  // rotation as (-w, v').
  pose.rotation[0] = q[1];
  pose.rotation[1] = q[3];
  pose.rotation[2] = q[2];
  pose.rotation[3] = -q[0];
  return pose;
}

// The body's height above the terrain under game (x, y), read through the probe location.
float height_above_ground(const ContextParts& ctx, const BodyRecord& record, const float* position,
                          const GamePose& pose) {
  float terrain = host_terrain_height(ctx.host, ctx.host_location, pose.x, pose.y);
  return position[1] * k_game_units_per_world_unit + record.offset[1] - terrain;
}

// Writes the height and rotation into the bone, and its game X and Y too when `with_position`.
// The bone index k_no_bone (a name that was not found) writes nothing; `named_in_model` is the
// model that named the index (0 for the unit's own), as host_bone_transform takes it.
void write_bone(const ContextParts& ctx, HostHandle unit, int32_t bone, const GamePose& pose,
                bool with_position, HostAddress named_in_model = 0) {
  if (bone == k_no_bone) return;
  HostAddress transform = host_bone_transform(ctx.host, unit, bone, named_in_model);
  if (transform == 0) return;
  if (with_position) {
    host_write_f32(transform + k_transform_x, pose.x);
    host_write_f32(transform + k_transform_y, pose.y);
  }
  host_write_f32(transform + k_transform_z, pose.height);
  for (uint32_t i = 0; i < 4; ++i) {
    host_write_f32(transform + k_transform_rotation + 4 * i, pose.rotation[i]);
  }
}

// Whether every link from the unit to its bone transforms is there.
bool bones_reachable(const ContextParts& ctx, HostHandle unit) {
  return host_bone_transform(ctx.host, unit, 0) != 0;
}

float distance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Unit mode. Returns false when the body has not moved far enough to be synchronised, in which
// case nothing else happens to the record in this step.
bool sync_unit(const ContextParts& ctx, BodyRecord& record) {
  BodyState state = read_body_state(record.body);
  const float* p = state.position;
  GamePose pose = body_pose(record, state);
  if (distance(p, record.last_position) <= k_resting_distance) return false;
  // A unit that the host no longer knows, or whose bones cannot be reached, is left alone, and so
  // is the unit of a body that has left the world bound, whose state may no longer be finite: the
  // game gets no coordinate it cannot hold. The last position stays, so the unit is placed once
  // it can be reached again and the body is back inside the bound.
  if (!body_in_bound(record.body) || !bones_reachable(ctx, record.unit)) return true;
  for (int i = 0; i < 3; ++i) record.last_position[i] = p[i];
  // The host takes the coordinates by address; it gets copies.
  float x = pose.x, y = pose.y;
  {
    // Both calls run host code with nothing of the plug-in's between them: one switch of state.
    HostFloatScope in_host;
    ctx.host.host_unit_set_x(record.unit, &x);
    ctx.host.host_unit_set_y(record.unit, &y);
  }
  pose.height = height_above_ground(ctx, record, p, pose);
  write_bone(ctx, record.unit, record.root_bone, pose, false, record.root_bone_model);
  return true;
}

// Bone mode: the bone takes the whole pose in every step; the unit stays where it is.
void sync_bone(const ContextParts& ctx, const BodyRecord& record) {
  if (record.bone == k_no_bone || !body_in_bound(record.body)) return;
  if (!bones_reachable(ctx, record.unit)) return;
  BodyState state = read_body_state(record.body);
  GamePose pose = body_pose(record, state);
  pose.height = height_above_ground(ctx, record, state.position, pose);
  write_bone(ctx, record.unit, record.bone, pose, true);
}

}  // namespace

void sync_bound_bodies(PhysicsContext& context) {
  ContextParts ctx = parts_of(context);
  // Only a record that a binding or freezing command wrote to can be bound or frozen: until one
  // did, the walk would find nothing to do.
  if (!ctx.bodies.decorated()) return;
  for (auto& [id, record] : ctx.bodies) {
    // A record that a binding command made on its own has no body to follow or turn.
    if (!record.body) continue;
    if (record.bound == 1 && record.bind_mode == k_bind_unit) {
      if (!sync_unit(ctx, record)) continue;
    } else if (record.bound == 1 && record.bind_mode == k_bind_bone) {
      sync_bone(ctx, record);
    }
    if (record.freeze_rotation) reset_body_rotation(record.body);
  }
}

}  // namespace phys

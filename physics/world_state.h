// Every piece of state that can change a later reply, a later step or a later write into a game
// record, visited in one fixed order as objects with named fields. The world digest hashes what
// this walk visits and physim's --state prints it, so the two cover the same state by
// construction.
//
// A sink has these members (the digest's inline to copies into its buffer):
//   object(WorldObjectKind kind, int64_t key)      starts an object
//   i32(name, int32_t) / u64(name, uint64_t) / flag(name, bool)
//   reals<N>(name, const dReal*)                   N reals
//   rotation(name, const dReal*)                   a rotation matrix's nine entries, without the
//                                                  padding of its rows
//   hash(name, uint64_t)                           a hash of content too large to print
//   summary(name, uint64_t hash, fields)           state kept with its hash (body settings): the
//                                                  digest takes the hash, a printer calls
//                                                  fields(sink) for the fields themselves
//   end()                                          after the last object
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "physics/memory_account.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"

namespace phys {

enum class WorldObjectKind : uint8_t {
  world,
  ground,
  mesh,
  body,
  record,
  geom,
  ray,
  joint,
  ray_ignore,
  callback,
  last_contact,
  removal,
};

// The kind's name as --state prints it.
inline const char* world_object_name(WorldObjectKind kind) {
  static const char* const names[] = {"world",      "ground",   "mesh",         "body",
                                      "record",     "geom",     "ray",          "joint",
                                      "ray_ignore", "callback", "last_contact", "removal"};
  return names[static_cast<size_t>(kind)];
}

// A body's settings: what only commands change (mass, damping, speed limit, modes, the rotation
// lock that ODE's solver reads, and the class, bits and size of each shape on it, newest first).
// Read through ODE's getters, so it costs a dozen calls and more; the digest takes its hash from
// WorldBody::settings.
template <typename Sink>
void visit_body_settings(dBodyID body, Sink& out) {
  dMass mass;
  dBodyGetMass(body, &mass);
  dReal inertia[9] = {mass.I[0], mass.I[1], mass.I[2], mass.I[4], mass.I[5],
                      mass.I[6], mass.I[8], mass.I[9], mass.I[10]};
  dReal damping[4] = {dBodyGetLinearDamping(body), dBodyGetAngularDamping(body),
                      dBodyGetLinearDampingThreshold(body), dBodyGetAngularDampingThreshold(body)};
  dReal max_angular_speed = dBodyGetMaxAngularSpeed(body);
  dVector3 rotation_axis;
  dBodyGetFiniteRotationAxis(body, rotation_axis);
  out.template reals<1>("mass", &mass.mass);
  out.template reals<3>("center", mass.c);
  out.template reals<9>("inertia", inertia);
  out.template reals<4>("damping", damping);
  out.template reals<1>("max_angular_speed", &max_angular_speed);
  out.flag("gravity", dBodyGetGravityMode(body) != 0);
  out.flag("gyroscopic", dBodyGetGyroscopicMode(body) != 0);
  out.flag("kinematic", dBodyIsKinematic(body) != 0);
  out.flag("auto_disable", dBodyGetAutoDisableFlag(body) != 0);
  out.flag("finite_rotation", dBodyGetFiniteRotationMode(body) != 0);
  out.template reals<3>("finite_rotation_axis", rotation_axis);
  out.flag("rotation_locked", dBodyGetRotationLocked(body) != 0);
  // Sleeping's parameters, in a world that turned it on ("set_sleeping").
  if (dBodyGetAutoDisableFlag(body)) {
    dBodyAutoDisableState sleep;
    dBodyGetAutoDisableState(body, &sleep);
    out.template reals<1>("sleep_idle_time", &sleep.idle_time);
    out.i32("sleep_idle_steps", sleep.idle_steps);
    out.i32("sleep_samples", static_cast<int32_t>(sleep.average_samples));
    out.template reals<1>("sleep_linear_squared", &sleep.linear_threshold_squared);
    out.template reals<1>("sleep_angular_squared", &sleep.angular_threshold_squared);
  }
  for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom)) {
    dGeomShapeEntry shape;
    dGeomGetShape(geom, &shape);
    out.i32("shape_class", dGeomGetClass(geom));
    out.i32("shape_category", static_cast<int32_t>(shape.category_bits));
    out.i32("shape_collide", static_cast<int32_t>(shape.collide_bits));
    out.template reals<4>("shape_size", shape.size);
  }
}

namespace world_state_detail {

// Where a body's state lies in its record. ODE's getters give pointers into the record, and every
// body record is of one type, so the distances taken from one body hold for all of them: the walk
// then copies the fields instead of asking ODE for each.
struct BodyLayout {
  explicit BodyLayout(dBodyID body)
      : position(offset(body, dBodyGetPosition(body))),
        rotation(offset(body, dBodyGetRotation(body))),
        quaternion(offset(body, dBodyGetQuaternion(body))),
        linear_vel(offset(body, dBodyGetLinearVel(body))),
        angular_vel(offset(body, dBodyGetAngularVel(body))),
        force(offset(body, dBodyGetForce(body))),
        torque(offset(body, dBodyGetTorque(body))) {}

  // Asks for the lines of a body record that the walk reads.
  void prefetch(dBodyID body) const {
    const char* record = reinterpret_cast<const char*>(body);
    __builtin_prefetch(record);  // the flags
    __builtin_prefetch(record + position);
    __builtin_prefetch(record + quaternion);
    __builtin_prefetch(record + angular_vel + 2 * sizeof(dReal));
  }

  const dReal* field(dBodyID body, ptrdiff_t at) const {
    return reinterpret_cast<const dReal*>(reinterpret_cast<const char*>(body) + at);
  }

  static ptrdiff_t offset(dBodyID body, const dReal* field) {
    return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(body);
  }

  ptrdiff_t position, rotation, quaternion, linear_vel, angular_vel, force, torque;
};

// How many bodies ahead of the one being visited the walk asks for their records: the records lie
// spread over the heap, so it keeps several loads in flight.
constexpr size_t k_ahead = 8;

template <typename Sink>
void visit_bodies(const PhysicsContext& ctx, Sink& out) {
  const std::vector<WorldBody>& bodies = ctx.world_bodies.list();
  if (bodies.empty()) return;
  const BodyLayout layout(bodies.front().body);
  const bool in_made_order = ctx.world_bodies.in_made_order();
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (i + k_ahead < bodies.size()) layout.prefetch(bodies[i + k_ahead].body);
    const WorldBody& entry = bodies[i];
    dBodyID body = entry.body;
    out.object(WorldObjectKind::body, static_cast<int64_t>(i));
    out.i32("id", entry.id);
    // While the list is in the order made, it tells ODE's order by itself.
    if (!in_made_order) out.u64("made", entry.made);
    out.flag("named", entry.named);
    out.flag("enabled", dBodyIsEnabled(body) != 0);
    out.flag("parked", entry.parked);
    out.u64("joints", entry.joints);
    out.template reals<3>("last_finite_position", entry.last_finite_position);
    out.template reals<3>("position", layout.field(body, layout.position));
    out.template reals<4>("quaternion", layout.field(body, layout.quaternion));
    out.template reals<3>("linear_vel", layout.field(body, layout.linear_vel));
    out.template reals<3>("angular_vel", layout.field(body, layout.angular_vel));
    // Until "set_rotation" gives one, the rotation matrix is the one made from the quaternion,
    // and until "add_force" adds one, no force or torque is pending.
    out.flag("rotation_given", (entry.unstepped & k_rotation_given) != 0);
    if (entry.unstepped & k_rotation_given) {
      out.rotation("rotation", layout.field(body, layout.rotation));
    }
    out.flag("force_added", (entry.unstepped & k_force_added) != 0);
    if (entry.unstepped & k_force_added) {
      out.template reals<3>("force", layout.field(body, layout.force));
      out.template reals<3>("torque", layout.field(body, layout.torque));
    }
    out.summary("settings", entry.settings,
                [&](auto& fields) { visit_body_settings(body, fields); });
    // How long the body has still to rest before it falls asleep.
    if (ctx.sleeping.on) {
      dBodyAutoDisableState sleep;
      dBodyGetAutoDisableState(body, &sleep);
      out.i32("idle_steps_left", sleep.steps_left);
      out.template reals<1>("idle_time_left", &sleep.time_left);
    }
  }
}

// Whether the record holds nothing beyond its body and that body's newest shape: no binding, no
// offset, no frozen rotation. Such a record is its body's line (the body walk says which body the
// table names and whether it has a shape); one without a body is what a lookup of an absent id
// leaves, which acts as no entry at all.
inline bool record_is_plain(const BodyRecord& record) {
  uint32_t bits = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t offset, last;
    std::memcpy(&offset, &record.offset[i], sizeof offset);
    std::memcpy(&last, &record.last_position[i], sizeof last);
    bits |= offset | last;
  }
  return bits == 0 && record.unit == 0 && record.root_bone == 0 && record.root_bone_unit == 0 &&
         record.bound == 0 && record.bind_mode == 0 && record.bone == 0 && !record.freeze_rotation;
}

// The body table's records that hold more than their body, in id order: the bindings and flags
// kept beside a body, and entries that bindings made without one. Until a command has set such a
// field in this world, every record is plain and the table is not walked.
template <typename Sink>
void visit_records(const PhysicsContext& ctx, Sink& out) {
  if (!ctx.bodies.decorated()) return;
  const std::vector<const BodyTable::Entry*>& entries = ctx.bodies.in_order();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + k_ahead < entries.size()) __builtin_prefetch(entries[i + k_ahead]);
    const auto& [id, record] = *entries[i];
    // Shapes leave a body only with it, so a record's newest shape is the first of its body's,
    // and the body's settings list its shapes.
    if (record_is_plain(record)) continue;
    out.object(WorldObjectKind::record, id);
    out.flag("body", record.body != nullptr);
    out.u64("unit", record.unit);
    out.i32("root_bone", record.root_bone);
    // Which model named the root bone, by its unit: an index named by another model than the
    // unit's own is written only below the number of bones the unit's model names.
    out.u64("root_bone_unit", record.root_bone_unit);
    out.i32("bound", record.bound);
    out.i32("bind_mode", record.bind_mode);
    out.i32("bone", record.bone);
    out.template reals<3>("offset", record.offset);
    out.template reals<3>("last_position", record.last_position);
    out.flag("freeze_rotation", record.freeze_rotation);
  }
}

// A geom that no body carries is named by its static id while the geom table gives that id to it.
inline bool static_geom_named(const PhysicsContext& ctx, dGeomID geom, void* data) {
  auto found = ctx.geoms.find(user_data_to_id(data));
  return found != ctx.geoms.end() && found->second == geom;
}

// The space's geoms in its order. A shape on a body is its class, state and body: its bits and
// size are the body's settings, its position and rotation the body's (no shape is set off its
// body).
template <typename Sink>
void visit_geoms(const PhysicsContext& ctx, Sink& out) {
  dSpaceGeomEntry block[128];
  unsigned states[128];
  int index = 0;
  for (;;) {
    int listed = dSpaceListGeoms(ctx.space, index, block, static_cast<int>(std::size(block)));
    if (listed == 0) return;
    dGeomListStates(block, listed, states);
    for (int i = 0; i < listed; ++i, ++index) {
      const dSpaceGeomEntry& entry = block[i];
      out.object(WorldObjectKind::geom, index);
      out.i32("class", entry.geom_class);
      out.i32("state", static_cast<int32_t>(states[i]));
      if (entry.body) {
        out.i32("body", user_data_to_id(entry.body_data));
        continue;
      }
      dGeomShapeEntry shape;
      dGeomGetShape(entry.geom, &shape);
      out.i32("category", static_cast<int32_t>(shape.category_bits));
      out.i32("collide", static_cast<int32_t>(shape.collide_bits));
      out.template reals<4>("size", shape.size);
      out.i32("id", user_data_to_id(shape.data));
      if (entry.geom_class != dRayClass && entry.geom_class != dHeightfieldClass) {
        out.flag("named", static_geom_named(ctx, entry.geom, shape.data));
      }
      out.template reals<3>("position", dGeomGetPosition(entry.geom));
      out.rotation("rotation", dGeomGetRotation(entry.geom));
      if (entry.geom_class == dTriMeshClass) {
        auto found = ctx.mesh_geoms.find(entry.geom);
        out.hash("mesh", found != ctx.mesh_geoms.end() ? found->second : 0);
      }
    }
  }
}

// The ray table in id order, each named ray by its definition (rays carry no id of their own).
template <typename Sink>
void visit_rays(const PhysicsContext& ctx, Sink& out) {
  if (ctx.rays.empty()) return;
  // Lookups of an absent id leave a null entry, which acts as no entry at all.
  std::vector<std::pair<int32_t, dGeomID>> rays;
  for (const auto& [id, ray] : ctx.rays) {
    if (ray) rays.emplace_back(id, ray);
  }
  std::sort(rays.begin(), rays.end());
  for (const auto& [id, ray] : rays) {
    out.object(WorldObjectKind::ray, id);
    dVector3 origin, direction;
    dGeomRayGet(ray, origin, direction);
    dReal length = dGeomRayGetLength(ray);
    out.template reals<3>("origin", origin);
    out.template reals<3>("direction", direction);
    out.template reals<1>("length", &length);
  }
}

template <typename Sink>
void visit_joints(const PhysicsContext& ctx, Sink& out) {
  for (size_t i = 0; i < ctx.joints.size(); ++i) {
    dJointID joint = ctx.joints[i];
    out.object(WorldObjectKind::joint, static_cast<int64_t>(i));
    for (int side = 0; side < 2; ++side) {
      dBodyID body = dJointGetBody(joint, side);
      out.i32(side == 0 ? "body1" : "body2", body ? body_id(body) : 0);
      out.flag(side == 0 ? "has_body1" : "has_body2", body != nullptr);
    }
    dReal frame[20];
    out.flag("reversed", dJointGetUniversalFrame(joint, frame) != 0);
    out.template reals<3>("anchor1", frame);
    out.template reals<3>("anchor2", frame + 3);
    out.template reals<3>("axis1", frame + 6);
    out.template reals<3>("axis2", frame + 9);
    out.template reals<4>("qrel1", frame + 12);
    out.template reals<4>("qrel2", frame + 16);
  }
}

// Where each geom of the ray ignore list stands in the space's list, in the list's order (-1 for
// one not in the space): two geoms alike in all else, such as two shapes of one body, are told
// apart by it. One walk of the space, the ignored geoms looked up by address.
inline std::vector<int32_t> ray_ignore_places(const PhysicsContext& ctx) {
  std::vector<std::pair<dGeomID, int32_t>> places;
  places.reserve(ctx.ray_ignore.size());
  for (dGeomID geom : ctx.ray_ignore) places.emplace_back(geom, -1);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  dSpaceGeomEntry block[128];
  int index = 0;
  for (int listed; (listed = dSpaceListGeoms(ctx.space, index, block,
                                             static_cast<int>(std::size(block)))) > 0;) {
    for (int i = 0; i < listed; ++i, ++index) {
      auto at = std::lower_bound(places.begin(), places.end(),
                                 std::pair<dGeomID, int32_t>(block[i].geom, -1));
      if (at != places.end() && at->first == block[i].geom) at->second = index;
    }
  }
  std::vector<int32_t> result;
  result.reserve(ctx.ray_ignore.size());
  for (dGeomID geom : ctx.ray_ignore) {
    result.push_back(
        std::lower_bound(places.begin(), places.end(), std::pair<dGeomID, int32_t>(geom, -1))
            ->second);
  }
  return result;
}

// A geom of the ray ignore list, by what names it: its class, ids and position, and its place in
// the space.
template <typename Sink>
void visit_ray_ignore(const PhysicsContext& ctx, Sink& out) {
  if (ctx.ray_ignore.empty()) return;
  const std::vector<int32_t> places = ray_ignore_places(ctx);
  for (size_t i = 0; i < ctx.ray_ignore.size(); ++i) {
    dGeomID geom = ctx.ray_ignore[i];
    dBodyID body = dGeomGetBody(geom);
    out.object(WorldObjectKind::ray_ignore, static_cast<int64_t>(i));
    out.i32("class", dGeomGetClass(geom));
    out.i32("body", body ? body_id(body) : 0);
    out.i32("id", user_data_to_id(dGeomGetData(geom)));
    out.template reals<3>("position", dGeomGetPosition(geom));
    out.i32("place", places[i]);
  }
}

template <typename Sink>
void visit_contact_side(const ContactSide& side, const char* (&names)[4], Sink& out) {
  dBodyID body = side.geom ? dGeomGetBody(side.geom) : nullptr;
  out.flag(names[0], side.frozen);
  out.flag(names[1], side.frozen ? side.has_body : body != nullptr);
  out.i32(names[2], side.frozen ? side.body_id : (body ? body_id(body) : 0));
  out.i32(names[3],
          side.frozen ? side.geom_id : (side.geom ? user_data_to_id(dGeomGetData(side.geom)) : 0));
}

}  // namespace world_state_detail

// Visits the whole state of the world (needs one). The order: the world's own numbers, the
// ground, the meshes this world loaded, the bodies in the world's order, the body table in id
// order, the space's geoms in its order, the ray table in id order, the joints in the order made,
// the ray ignore list, the collision callbacks, the last contact, the removals a collide pass
// holds back.
template <typename Sink>
void visit_world_state(const PhysicsContext& ctx, Sink& out) {
  using namespace world_state_detail;
  out.object(WorldObjectKind::world, 0);
  // QuickStep's constraint order draws from ODE's random generator, which every step with
  // contacts advances.
  out.u64("seed", static_cast<uint32_t>(dRandGetSeed()));
  out.flag("broken", ctx.broken);
  // The memory account's charge and the bytes of the world's meshes: with the limits, which are
  // every world's (tests alone set others), they decide which later command replies "no memory"
  // or "-1". Both count fixed costs, the same on every build; the charge also counts the table
  // entries that hold nothing else.
  out.u64("account", account_bytes(ctx));
  out.u64("mesh_bytes", ctx.meshes.bytes());
  out.u64("bodies", ctx.world_bodies.size());
  out.flag("bodies_in_made_order", ctx.world_bodies.in_made_order());
  out.u64("rays", ctx.ray_count);
  out.u64("trimesh_triangles", ctx.trimesh_triangles);
  out.u64("collide_pass_depth", static_cast<uint64_t>(ctx.collide_pass_depth));
  const StepBudget& budget = ctx.step_budget;
  out.u64("pairs", budget.pairs.used);
  out.u64("contacts", budget.contacts.used);
  out.u64("pair_limit", budget.pairs.limit);
  out.u64("contact_limit", budget.contacts.limit);
  out.flag("pairs_spent", budget.pairs.spent);
  out.flag("contacts_spent", budget.contacts.spent);
  // Sleeping, once "set_sleeping" turned it on; a world without it digests as it always did.
  if (ctx.sleeping.on) {
    out.flag("sleeping", true);
    out.template reals<1>("sleep_idle_time", &ctx.sleeping.idle_time);
    out.template reals<1>("sleep_linear_speed", &ctx.sleeping.linear_speed);
    out.template reals<1>("sleep_angular_speed", &ctx.sleeping.angular_speed);
  }

  const GroundGrid& ground = ctx.ground;
  out.object(WorldObjectKind::ground, 0);
  out.flag("built", ground.geom != nullptr);
  dReal extent[3] = {ground.width, ground.depth, ground.step};
  out.template reals<3>("extent", extent);
  out.i32("samples_x", ground.samples_x);
  out.i32("samples_y", ground.samples_y);
  out.hash("heights", ground.heights_hash);

  // The meshes this world loaded, by content: what they take of the library's room follows from
  // their content.
  const auto& meshes = ctx.meshes.records();
  for (size_t i = 0; i < meshes.size(); ++i) {
    out.object(WorldObjectKind::mesh, static_cast<int64_t>(i));
    out.hash("content", meshes[i].content_hash);
  }

  visit_bodies(ctx, out);
  visit_records(ctx, out);
  visit_geoms(ctx, out);
  visit_rays(ctx, out);
  visit_joints(ctx, out);
  visit_ray_ignore(ctx, out);

  for (size_t i = 0; i < ctx.triggers.size(); ++i) {
    out.object(WorldObjectKind::callback, static_cast<int64_t>(i));
    out.i32("handle", ctx.triggers[i]);
  }

  const LastContact& last = ctx.last_contact;
  out.object(WorldObjectKind::last_contact, 0);
  const char* side1[4] = {"frozen1", "has_body1", "body1", "geom1"};
  const char* side2[4] = {"frozen2", "has_body2", "body2", "geom2"};
  visit_contact_side(last.side1, side1, out);
  visit_contact_side(last.side2, side2, out);
  out.template reals<3>("position", last.position);
  out.template reals<3>("normal", last.normal);
  out.template reals<1>("depth", &last.depth);

  for (size_t i = 0; i < ctx.deferred_removals.size(); ++i) {
    const DeferredRemoval& removal = ctx.deferred_removals[i];
    out.object(WorldObjectKind::removal, static_cast<int64_t>(i));
    out.i32("kind", static_cast<int32_t>(removal.kind));
    out.i32("id", removal.id);
  }
  out.end();
}

}  // namespace phys

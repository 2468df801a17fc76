#include "physics/world_digest.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "physics/space_geoms.h"
#include "physics/xxh3_stream.h"
#include "protocol/command_call.h"

// Header-only: here for the hash state's type; the hashing is xxh3_stream.h's.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// Gathers the digest's bytes in a buffer on the stack and hands them to XXH3 a buffer at a time:
// one call per record would cost more than the hashing. A record takes room for its largest size
// and is written through a cursor of its own, so that the fields are copies at fixed offsets
// rather than a chain of updates of one count in memory.
class DigestWriter {
 public:
  DigestWriter() : xxh3_(*phys_xxh3_fastest()) { xxh3_.reset(&state_); }

  // Room for a record of at most `size` bytes; `end_record` says where it ended.
  unsigned char* begin_record(size_t size) {
    if (used_ + size > sizeof buffer_) flush();
    return buffer_ + used_;
  }
  void end_record(const unsigned char* end) { used_ = static_cast<size_t>(end - buffer_); }

  uint64_t finish() {
    flush();
    return xxh3_.digest(&state_);
  }

 private:
  void flush() {
    xxh3_.update(&state_, buffer_, used_);
    used_ = 0;
  }

  const phys_xxh3& xxh3_;
  XXH3_state_t state_;
  unsigned char buffer_[8192];
  size_t used_ = 0;
};

// Writes the fields of one record one after the other.
class RecordCursor {
 public:
  explicit RecordCursor(unsigned char* at) : at_(at) {}

  template <size_t size>
  void add(const void* data) {
    std::memcpy(at_, data, size);
    at_ += size;
  }
  void add_int(int32_t value) { add<sizeof value>(&value); }
  void add_flag(bool value) { *at_++ = value ? 1 : 0; }
  template <size_t count>
  void add_reals(const dReal* values) {
    add<count * sizeof(dReal)>(values);
  }
  // The nine entries of a rotation matrix, without the padding of its rows.
  void add_rotation(const dReal* r) {
    add_reals<3>(r);
    add_reals<3>(r + 4);
    add_reals<3>(r + 8);
  }
  const unsigned char* end() const { return at_; }

 private:
  unsigned char* at_;
};

// The most one body, geom or joint adds.
constexpr size_t k_record_max = 96;

// How many bodies ahead of the one being written the walk asks for their records: the records lie
// spread over the heap, so it keeps several loads in flight.
constexpr size_t k_ahead = 8;

// Where a body's state lies in its record. ODE's getters give pointers into the record, and every
// body record is of one type, so the distances taken from one body hold for all of them: the walk
// then copies the fields instead of asking ODE for each.
struct BodyLayout {
  explicit BodyLayout(dBodyID body)
      : position(offset(body, dBodyGetPosition(body))),
        quaternion(offset(body, dBodyGetQuaternion(body))),
        linear_vel(offset(body, dBodyGetLinearVel(body))),
        angular_vel(offset(body, dBodyGetAngularVel(body))) {}

  // Asks for the lines of a body record that the body's digest reads.
  void prefetch(dBodyID body) const {
    const char* record = reinterpret_cast<const char*>(body);
    __builtin_prefetch(record);  // the flags
    __builtin_prefetch(record + position);
    __builtin_prefetch(record + quaternion);
    __builtin_prefetch(record + angular_vel + 2 * sizeof(dReal));
  }

  static ptrdiff_t offset(dBodyID body, const dReal* field) {
    return reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(body);
  }

  ptrdiff_t position, quaternion, linear_vel, angular_vel;
};

void add_body(DigestWriter& out, const BodyLayout& layout, int32_t id, dBodyID body) {
  const char* record = reinterpret_cast<const char*>(body);
  auto field = [&](ptrdiff_t offset) { return reinterpret_cast<const dReal*>(record + offset); };
  RecordCursor body_out(out.begin_record(k_record_max));
  body_out.add_int(id);
  body_out.add_reals<3>(field(layout.position));
  body_out.add_reals<4>(field(layout.quaternion));
  body_out.add_reals<3>(field(layout.linear_vel));
  body_out.add_reals<3>(field(layout.angular_vel));
  body_out.add_flag(dBodyIsEnabled(body) != 0);
  out.end_record(body_out.end());
}

void add_geom(DigestWriter& out, const dSpaceGeomEntry& entry) {
  RecordCursor geom_out(out.begin_record(k_record_max));
  geom_out.add_int(entry.geom_class);
  geom_out.add_flag(entry.enabled != 0);
  geom_out.add_flag(entry.body != nullptr);
  if (entry.body) {
    // No shape is set off its body, so its position and rotation are the body's, hashed with it.
    geom_out.add_int(user_data_to_id(entry.body_data));
  } else {
    geom_out.add_int(user_data_to_id(dGeomGetData(entry.geom)));
    geom_out.add_reals<3>(dGeomGetPosition(entry.geom));
    geom_out.add_rotation(dGeomGetRotation(entry.geom));
  }
  out.end_record(geom_out.end());
}

}  // namespace

uint64_t world_digest(const PhysicsContext& ctx) {
  DigestWriter out;
  const std::vector<const BodyTable::Entry*>& bodies = ctx.bodies.in_order();
  auto with_body = std::find_if(bodies.begin(), bodies.end(),
                                [](const BodyTable::Entry* entry) { return entry->second.body; });
  if (with_body != bodies.end()) {
    const BodyLayout layout((*with_body)->second.body);
    for (size_t i = 0; i < bodies.size(); ++i) {
      // The table's entry first, the body it names once the entry has come.
      if (i + 2 * k_ahead < bodies.size()) __builtin_prefetch(bodies[i + 2 * k_ahead]);
      if (i + k_ahead < bodies.size()) {
        if (dBodyID ahead = bodies[i + k_ahead]->second.body) layout.prefetch(ahead);
      }
      const auto& [id, record] = *bodies[i];
      if (record.body) add_body(out, layout, id, record.body);
    }
  }
  for_each_space_geom(ctx.space, [&](const dSpaceGeomEntry& entry) { add_geom(out, entry); });
  for (dJointID joint : ctx.joints) {
    RecordCursor joint_out(out.begin_record(k_record_max));
    for (int side = 0; side < 2; ++side) {
      dBodyID body = dJointGetBody(joint, side);
      joint_out.add_int(body ? body_id(body) : 0);
      joint_out.add_flag(body != nullptr);
    }
    out.end_record(joint_out.end());
  }
  return out.finish();
}

void handle_get_world_digest(CommandCall& call) { call.reply_hex64(world_digest(call.ctx)); }

}  // namespace phys

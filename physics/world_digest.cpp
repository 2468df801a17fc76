#include "physics/world_digest.h"

#include <cstring>

#include "protocol/command_call.h"

// Header-only, so that both builds hash with the same code and no library is needed.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// Gathers the digest's bytes in a buffer on the stack and hands them to XXH3 a buffer at a time:
// one call per record would cost more than the hashing. A record first makes room for its
// largest size, so that each field is one fixed-size copy.
class DigestWriter {
 public:
  DigestWriter() { XXH3_64bits_reset(&state_); }

  void make_room(size_t size) {
    if (used_ + size > sizeof buffer_) flush();
  }
  template <size_t size>
  void add(const void* data) {
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  void add_int(int32_t value) { add<sizeof value>(&value); }
  void add_flag(bool value) { buffer_[used_++] = value ? 1 : 0; }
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

  uint64_t finish() {
    flush();
    return XXH3_64bits_digest(&state_);
  }

 private:
  void flush() {
    XXH3_64bits_update(&state_, buffer_, used_);
    used_ = 0;
  }

  XXH3_state_t state_;
  unsigned char buffer_[8192];
  size_t used_ = 0;
};

// The most one body, geom or joint adds.
constexpr size_t k_record_max = 96;

static_assert(sizeof(dReal) == 4, "the digest hashes the bits of 32-bit reals");

int32_t body_id(dBodyID body) { return user_data_to_id(dBodyGetData(body)); }

}  // namespace

uint64_t world_digest(const PhysicsContext& ctx) {
  DigestWriter out;
  for (const auto& [id, record] : ctx.bodies) {
    if (!record.body) continue;
    out.make_room(k_record_max);
    out.add_int(id);
    out.add_reals<3>(dBodyGetPosition(record.body));
    out.add_reals<4>(dBodyGetQuaternion(record.body));
    out.add_reals<3>(dBodyGetLinearVel(record.body));
    out.add_reals<3>(dBodyGetAngularVel(record.body));
    // The matrix beside the quaternion: ODE keeps both, and the shapes on the body take it.
    out.add_rotation(dBodyGetRotation(record.body));
    out.add_flag(dBodyIsEnabled(record.body) != 0);
  }
  int count = dSpaceGetNumGeoms(ctx.space);
  for (int i = 0; i < count; ++i) {
    dGeomID geom = dSpaceGetGeom(ctx.space, i);
    dBodyID body = dGeomGetBody(geom);
    out.make_room(k_record_max);
    out.add_int(dGeomGetClass(geom));
    out.add_flag(dGeomIsEnabled(geom) != 0);
    out.add_flag(body != nullptr);
    if (body) {
      // No shape is set off its body, so its position and rotation are the body's, hashed with it.
      out.add_int(body_id(body));
      continue;
    }
    out.add_int(user_data_to_id(dGeomGetData(geom)));
    out.add_reals<3>(dGeomGetPosition(geom));
    out.add_rotation(dGeomGetRotation(geom));
  }
  for (dJointID joint : ctx.joints) {
    out.make_room(k_record_max);
    for (int side = 0; side < 2; ++side) {
      dBodyID body = dJointGetBody(joint, side);
      out.add_int(body ? body_id(body) : 0);
      out.add_flag(body != nullptr);
    }
  }
  return out.finish();
}

void handle_get_world_digest(CommandCall& call) { call.reply_hex64(world_digest(call.ctx)); }

}  // namespace phys

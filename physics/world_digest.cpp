#include "physics/world_digest.h"

#include <cstring>

#include "protocol/command_call.h"

// Header-only, so that both builds hash with the same code and no library is needed.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// Gathers the digest's bytes in a buffer on the stack and hands them to XXH3 a buffer at a time:
// one call per record would cost more than the hashing.
class DigestWriter {
 public:
  DigestWriter() { XXH3_64bits_reset(&state_); }

  void add(const void* data, size_t size) {
    if (used_ + size > sizeof buffer_) flush();
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  void add_int(int32_t value) { add(&value, sizeof value); }
  void add_flag(bool value) {
    uint8_t byte = value ? 1 : 0;
    add(&byte, 1);
  }
  void add_reals(const dReal* values, size_t count) { add(values, count * sizeof(dReal)); }
  // The nine entries of a rotation matrix, without the padding of its rows.
  void add_rotation(const dReal* r) {
    for (int row = 0; row < 3; ++row) add_reals(r + 4 * row, 3);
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
  unsigned char buffer_[4096];
  size_t used_ = 0;
};

static_assert(sizeof(dReal) == 4, "the digest hashes the bits of 32-bit reals");

int32_t body_id(dBodyID body) { return user_data_to_id(dBodyGetData(body)); }

}  // namespace

uint64_t world_digest(const PhysicsContext& ctx) {
  DigestWriter out;
  for (const auto& [id, record] : ctx.bodies) {
    if (!record.body) continue;
    out.add_int(id);
    out.add_reals(dBodyGetPosition(record.body), 3);
    out.add_reals(dBodyGetQuaternion(record.body), 4);
    out.add_reals(dBodyGetLinearVel(record.body), 3);
    out.add_reals(dBodyGetAngularVel(record.body), 3);
    out.add_flag(dBodyIsEnabled(record.body) != 0);
  }
  int count = dSpaceGetNumGeoms(ctx.space);
  for (int i = 0; i < count; ++i) {
    dGeomID geom = dSpaceGetGeom(ctx.space, i);
    dBodyID body = dGeomGetBody(geom);
    out.add_int(dGeomGetClass(geom));
    out.add_int(body ? body_id(body) : user_data_to_id(dGeomGetData(geom)));
    out.add_flag(body != nullptr);
    out.add_reals(dGeomGetPosition(geom), 3);
    out.add_rotation(dGeomGetRotation(geom));
    out.add_flag(dGeomIsEnabled(geom) != 0);
  }
  for (dJointID joint : ctx.joints) {
    for (int side = 0; side < 2; ++side) {
      dBodyID body = dJointGetBody(joint, side);
      out.add_int(body ? body_id(body) : 0);
      out.add_flag(body != nullptr);
    }
  }
  return out.finish();
}

void handle_get_world_digest(CommandCall& call) {
  call.reply_hex64(world_digest(call.ctx));
}

}  // namespace phys

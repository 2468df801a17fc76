#include "physics/world_digest.h"

#include <cassert>
#include <cstddef>
#include <cstring>

#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/world_state.h"
#include "physics/xxh3_stream.h"
#include "protocol/command_call.h"

// Header-only: here for the hash state's type; the hashing is xxh3_stream.h's.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// The most one object of the walk adds.
constexpr size_t k_object_max = 256;

// Where the digest's bytes gather before XXH3 takes them, a buffer at a time: one call per field
// would cost more than the hashing.
struct DigestBuffer {
  explicit DigestBuffer(const phys_xxh3& fastest) : xxh3(fastest) { xxh3.reset(&state); }
  const phys_xxh3& xxh3;
  XXH3_state_t state;
  unsigned char bytes[16384];
};

// Hands the first `used` bytes to XXH3.
__attribute__((noinline)) void flush(DigestBuffer& buffer, size_t used) {
  buffer.xxh3.update(&buffer.state, buffer.bytes, used);
}

// A world state sink that copies each field to a cursor in the buffer. The cursor is the sink's
// own, apart from the buffer, whose address XXH3 takes: so the compiler keeps it in a register
// instead of storing and loading it around every copy. Each object takes room for its largest
// size. Names are not hashed: the walk's order fixes what each byte is. Each object starts with
// its kind and key, so that objects of one kind cannot pass for another's.
class DigestSink {
 public:
  explicit DigestSink(DigestBuffer& buffer)
      : buffer_(buffer),
        at_(buffer.bytes),
        last_start_(buffer.bytes + sizeof buffer.bytes - k_object_max) {}

  void object(WorldObjectKind kind, int64_t key) {
    if (at_ > last_start_) {
      flush(buffer_, static_cast<size_t>(at_ - buffer_.bytes));
      at_ = buffer_.bytes;
    }
    *at_++ = static_cast<unsigned char>(kind);
    add<sizeof key>(&key);
  }
  void i32(const char*, int32_t value) { add<sizeof value>(&value); }
  void u64(const char*, uint64_t value) { add<sizeof value>(&value); }
  void hash(const char*, uint64_t value) { add<sizeof value>(&value); }
  void flag(const char*, bool value) { *at_++ = value ? 1 : 0; }
  template <size_t count>
  void reals(const char*, const dReal* values) {
    add<count * sizeof(dReal)>(values);
  }
  void rotation(const char*, const dReal* r) {
    add<3 * sizeof(dReal)>(r);
    add<3 * sizeof(dReal)>(r + 4);
    add<3 * sizeof(dReal)>(r + 8);
  }
  template <typename Fields>
  void summary(const char*, uint64_t hash, Fields&&) {
    add<sizeof hash>(&hash);
  }
  void end() { flush(buffer_, static_cast<size_t>(at_ - buffer_.bytes)); }

 private:
  template <size_t size>
  void add(const void* data) {
    std::memcpy(at_, data, size);
    at_ += size;
  }

  DigestBuffer& buffer_;
  unsigned char* at_;
  unsigned char* const last_start_;
};

// A sink that hashes the fields of one object's summary as they come (a body may carry any number
// of shapes).
class SummarySink {
 public:
  SummarySink() { XXH3_64bits_reset(&state_); }
  void i32(const char*, int32_t value) { add(&value, sizeof value); }
  void flag(const char*, bool value) {
    unsigned char byte = value ? 1 : 0;
    add(&byte, 1);
  }
  template <size_t count>
  void reals(const char*, const dReal* values) {
    add(values, count * sizeof(dReal));
  }
  uint64_t finish() const { return XXH3_64bits_digest(&state_); }

 private:
  void add(const void* data, size_t size) { XXH3_64bits_update(&state_, data, size); }
  XXH3_state_t state_;
};

#ifndef NDEBUG
// Every command that changes a body's settings made its hash again, and every one that sets a
// record's field beyond its body said so (checked in debug builds).
void check_kept_state(const PhysicsContext& ctx) {
  for (const WorldBody& entry : ctx.world_bodies.list()) {
    assert(entry.settings == body_settings_hash(entry.body) && "a command left stale settings");
    if (!(entry.unstepped & k_rotation_given)) {
      dMatrix3 made;
      dQtoR(dBodyGetQuaternion(entry.body), made);
      const dReal* kept = dBodyGetRotation(entry.body);
      for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        assert(std::memcmp(&made[i], &kept[i], sizeof(dReal)) == 0 && "a rotation given unmarked");
      }
    }
    if (!(entry.unstepped & k_force_added)) {
      const dReal* pending[2] = {dBodyGetForce(entry.body), dBodyGetTorque(entry.body)};
      for (const dReal* v : pending) {
        assert(v[0] == 0 && v[1] == 0 && v[2] == 0 && "a force added unmarked");
      }
    }
  }
  if (!ctx.bodies.decorated()) {
    for (const auto& [id, record] : ctx.bodies) {
      assert(world_state_detail::record_is_plain(record) && "a command set a record unnoted");
    }
  }
}
#endif

}  // namespace

uint64_t body_settings_hash(dBodyID body) {
  SummarySink out;
  visit_body_settings(body, out);
  return out.finish();
}

void note_body_settings(PhysicsContext& ctx, dBodyID body) {
  ctx.world_bodies.at(body).settings = body_settings_hash(body);
}

uint64_t world_digest(const PhysicsContext& ctx) {
#ifndef NDEBUG
  check_kept_state(ctx);
#endif
  DigestBuffer buffer(*phys_xxh3_fastest());
  DigestSink out(buffer);
  visit_world_state(ctx, out);
  return buffer.xxh3.digest(&buffer.state);
}

void handle_get_world_digest(CommandCall& call) { call.reply_hex64(world_digest(call.ctx)); }

}  // namespace phys

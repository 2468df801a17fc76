#include "physics/world_digest.h"

#include <cassert>
#include <cstddef>
#include <cstring>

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

// A world state sink that gathers the walk's bytes in a buffer on the stack and hands them to XXH3
// a buffer at a time: one call per field would cost more than the hashing. Each object takes
// room for its largest size and its fields are copies at fixed offsets from a cursor of its own.
// Names are not hashed: the walk's order fixes what each byte is. Each object starts with its
// kind and key, so that objects of one kind cannot pass for another's.
class DigestSink {
 public:
  DigestSink() : xxh3_(*phys_xxh3_fastest()) { xxh3_.reset(&state_); }

  void object(WorldObjectKind kind, int64_t key) {
    used_ = static_cast<size_t>(at_ - buffer_);
    if (used_ + k_object_max > sizeof buffer_) flush();
    at_ = buffer_ + used_;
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
  template <typename Fields>
  void summary(const char*, uint64_t hash, Fields&&) {
    add<sizeof hash>(&hash);
  }
  void end() { used_ = static_cast<size_t>(at_ - buffer_); }

  uint64_t finish() {
    flush();
    return xxh3_.digest(&state_);
  }

 private:
  template <size_t size>
  void add(const void* data) {
    std::memcpy(at_, data, size);
    at_ += size;
  }
  void flush() {
    xxh3_.update(&state_, buffer_, used_);
    used_ = 0;
    at_ = buffer_;
  }

  const phys_xxh3& xxh3_;
  XXH3_state_t state_;
  unsigned char buffer_[16384];
  size_t used_ = 0;
  unsigned char* at_ = buffer_;
};

// A sink that hashes the fields of one object's summary, in one call.
class SummarySink {
 public:
  void i32(const char*, int32_t value) { add(&value, sizeof value); }
  void flag(const char*, bool value) { bytes_[used_++] = value ? 1 : 0; }
  template <size_t count>
  void reals(const char*, const dReal* values) {
    add(values, count * sizeof(dReal));
  }
  uint64_t finish() const { return XXH3_64bits(bytes_, used_); }

 private:
  void add(const void* data, size_t size) {
    assert(used_ + size <= sizeof bytes_);
    std::memcpy(bytes_ + used_, data, size);
    used_ += size;
  }
  unsigned char bytes_[256];
  size_t used_ = 0;
};

#ifndef NDEBUG
// Every command that changes a body's settings made its hash again (checked in debug builds).
void check_body_settings(const PhysicsContext& ctx) {
  for (const WorldBody& entry : ctx.world_bodies.list()) {
    assert(entry.settings == body_settings_hash(entry.body) && "a command left stale settings");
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
  check_body_settings(ctx);
#endif
  DigestSink out;
  visit_world_state(ctx, out);
  return out.finish();
}

void handle_get_world_digest(CommandCall& call) { call.reply_hex64(world_digest(call.ctx)); }

}  // namespace phys

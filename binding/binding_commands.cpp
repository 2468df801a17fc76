#include "binding/binding_commands.h"

#include "binding/find_bone.h"
#include "binding/host_model.h"
#include "binding/sync_bound_bodies.h"
#include "physics/context_parts.h"
#include "physics/memory_account.h"
#include "protocol/reply_words.h"

namespace phys {
namespace {

// The handle as the host passes it: the script's int taken bit for bit.
HostHandle unit_arg(const CommandCall& call, size_t i) {
  return static_cast<HostHandle>(call.int_arg(i));
}

// The record of the body id at token 1, which a binding command writes to: made all-zero for an
// id without one (a body made later under the id keeps it), and counted by the memory account.
// Null after replying "no memory" when the account has no room for a new record.
BodyRecord* record_for_write(CommandCall& call) {
  BodyTable& bodies = parts_of(call.ctx).bodies;
  int32_t id = call.int_arg(1);
  auto found = bodies.find(id);
  if (found == bodies.end() && !account_has_room(call.ctx, account_cost::id_record)) {
    call.reply(k_reply_no_memory);
    return nullptr;
  }
  BodyRecord& record = found != bodies.end() ? found->second : bodies[id];
  bodies.note_decorated();
  return &record;
}

}  // namespace

void handle_assign_unit(CommandCall& call) {
  BodyRecord* found = record_for_write(call);
  if (!found) return;
  BodyRecord& record = *found;
  record.unit = unit_arg(call, 2);
  record.bound = 1;
  record.bind_mode = k_bind_unit;
}

void handle_set_root_bone(CommandCall& call) {
  BodyRecord* found = record_for_write(call);
  if (!found) return;
  BodyRecord& record = *found;
  int32_t which;
  record.root_bone = find_bone(parts_of(call.ctx).host, record.unit, call.text_arg(2), &which);
  record.root_bone_model = host_model_record(parts_of(call.ctx).host, record.unit);
  record.root_bone_unit = record.unit;
  if (which == k_neither_table) {
    record.root_bone = 0;
    record.root_bone_model = 0;
    record.root_bone_unit = 0;
    call.reply(k_reply_not_found);
  }
}

void handle_set_offset(CommandCall& call) {
  BodyRecord* record = record_for_write(call);
  if (!record) return;
  for (size_t i = 0; i < 3; ++i) record->offset[i] = call.real_arg(2 + i);
}

void handle_assign_body_to_bone(CommandCall& call) {
  HostHandle unit = unit_arg(call, 2);
  int32_t bone = find_bone(parts_of(call.ctx).host, unit, call.text_arg(3));
  BodyRecord* found = record_for_write(call);
  if (!found) return;
  BodyRecord& record = *found;
  record.unit = unit;
  record.bound = 1;
  record.bind_mode = k_bind_bone;
  record.bone = bone;
}

}  // namespace phys

#include "binding/host_model.h"

#include "host/float_control.h"
#include "host/host_memory.h"

namespace phys {
namespace {

// The pointer stored at `offset` of the record, or 0 when there is no record.
HostAddress follow(HostAddress record, uint32_t offset) {
  return record == 0 ? 0 : host_read_address(record + offset);
}

}  // namespace

HostAddress host_model_record(const HostApi& host, HostHandle unit) {
  HostAddress record = call_host(host.host_handle_to_object, unit);
  record = follow(record, k_unit_first_link);
  record = follow(record, k_first_link_second_link);
  return follow(record, k_second_link_model);
}

bool host_name_tables_field(const HostApi& host, HostHandle unit, uint32_t offset,
                            uint32_t* value) {
  HostAddress tables = follow(host_model_record(host, unit), k_model_name_tables);
  if (tables == 0) return false;
  *value = host_read_u32(tables + offset);
  return true;
}

bool host_name_table(const HostApi& host, HostHandle unit, uint32_t offset, HostAddress* table) {
  HostAddress tables = follow(host_model_record(host, unit), k_model_name_tables);
  if (tables == 0) return false;
  *table = host_read_address(tables + offset);
  return true;
}

namespace {

// How many bones the model names in its two tables; a null second table counts none.
int64_t named_bone_count(HostAddress model) {
  HostAddress tables = follow(model, k_model_name_tables);
  if (tables == 0) return 0;
  int64_t count = host_read_i32(tables + k_first_name_count);
  if (host_read_address(tables + k_second_name_table) != 0) {
    count += host_read_i32(tables + k_second_name_count);
  }
  return count;
}

}  // namespace

HostAddress host_bone_transform(const HostApi& host, HostHandle unit, int32_t bone,
                                HostAddress named_in_model) {
  HostAddress model = host_model_record(host, unit);
  HostAddress transforms = follow(model, k_model_transforms);
  if (transforms == 0 || bone < 0) return 0;
  // The model's own tables are trusted to name bones it has, whatever their number (a model need
  // not name every bone). An index named by another model (the record's unit changed after
  // "set_root_bone") may lie past this model's transforms; it is taken only below the number of
  // bones this model names.
  if (named_in_model != 0 && named_in_model != model && bone >= named_bone_count(model)) return 0;
  // 32-bit address arithmetic, as the game computes it.
  return transforms + static_cast<uint32_t>(bone) * k_transform_size;
}

}  // namespace phys

#include "binding/host_model.h"

#include "host/host_memory.h"

namespace phys {
namespace {

// The pointer stored at `offset` of the record, or 0 when there is no record.
HostAddress follow(HostAddress record, uint32_t offset) {
  return record == 0 ? 0 : host_read_u32(record + offset);
}

}  // namespace

HostAddress host_model_record(const HostApi& host, HostHandle unit) {
  HostAddress record = host.host_handle_to_object(unit);
  record = follow(record, k_unit_first_link);
  record = follow(record, k_first_link_second_link);
  return follow(record, k_second_link_model);
}

bool host_name_tables_field(const HostApi& host, HostHandle unit, uint32_t offset, uint32_t* value) {
  HostAddress tables = follow(host_model_record(host, unit), k_model_name_tables);
  if (tables == 0) return false;
  *value = host_read_u32(tables + offset);
  return true;
}

HostAddress host_bone_transform(const HostApi& host, HostHandle unit, int32_t bone) {
  HostAddress transforms = follow(host_model_record(host, unit), k_model_transforms);
  if (transforms == 0) return 0;
  // 32-bit address arithmetic, as the game computes it.
  return transforms + static_cast<uint32_t>(bone) * k_transform_size;
}

}  // namespace phys

// The game's records from a unit to its bones, walked by 32-bit host address. Every walk starts
// afresh from host_handle_to_object and checks each link, so no pointer into host memory outlives
// the access it was read for, and a unit that the host no longer knows is never read.
#pragma once

#include <cstdint>

#include "host/host_api.h"

namespace phys {

// Unit record → first link → second link → HostModelRecord.
constexpr uint32_t k_unit_first_link = 0x28;
constexpr uint32_t k_first_link_second_link = 0x20;
constexpr uint32_t k_second_link_model = 0x98;
// HostModelRecord.
constexpr uint32_t k_model_name_tables = 0x44;
constexpr uint32_t k_model_transforms = 0x6C;
// HostBoneNameTables: the second table may be null; the counts are signed.
constexpr uint32_t k_second_name_table = 0x40;
constexpr uint32_t k_second_name_count = 0x44;
constexpr uint32_t k_first_name_table = 0x48;
constexpr uint32_t k_first_name_count = 0x4C;
// BoneNameEntry: 200 bytes in the first table, 196 in the second, the same fields in both.
constexpr uint32_t k_first_entry_size = 200;
constexpr uint32_t k_second_entry_size = 196;
constexpr uint32_t k_entry_name = 0x58;
constexpr uint32_t k_entry_name_size = 80;
constexpr uint32_t k_entry_bone_index = 0xA8;
// BoneTransform: 80 bytes, indexed by bone index.
constexpr uint32_t k_transform_size = 80;
constexpr uint32_t k_transform_x = 0x28;
constexpr uint32_t k_transform_y = 0x2C;
constexpr uint32_t k_transform_z = 0x30;
constexpr uint32_t k_transform_rotation = 0x34;  // x, y, z, w: four floats

// The address of the unit's HostModelRecord, or 0 when the handle or any link yields 0.
HostAddress host_model_record(const HostApi& host, HostHandle unit);

// Reads the 32-bit number at `offset` of the unit's HostBoneNameTables; false when a link is
// missing.
bool host_name_tables_field(const HostApi& host, HostHandle unit, uint32_t offset, uint32_t* value);
// Reads the address of the name table at `offset` of the unit's HostBoneNameTables; false when a
// link is missing.
bool host_name_table(const HostApi& host, HostHandle unit, uint32_t offset, HostAddress* table);

// The address of the unit's BoneTransform at `bone`, or 0 when a link is missing or `bone` is
// negative. `named_in_model` is the HostModelRecord whose name tables gave the index, or 0 for one
// of the unit's own: an index from another model is also refused when the unit's model names
// fewer bones than `bone` + 1 in its two name tables.
HostAddress host_bone_transform(const HostApi& host, HostHandle unit, int32_t bone,
                                HostAddress named_in_model = 0);

}  // namespace phys

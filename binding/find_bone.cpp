#include "binding/find_bone.h"

#include <cstring>

#include "binding/host_model.h"
#include "host/host_memory.h"

namespace phys {
namespace {

// Whether the entry's name is `name` over its whole length; the name field is never read past its
// 80 bytes. An empty name (a command without its name token) names no bone, and has no address
// to give memcmp.
bool entry_named(HostAddress entry, std::string_view name) {
  if (name.empty()) return false;
  const char* stored = host_text_at(entry + k_entry_name);
  return name.size() < k_entry_name_size && std::memcmp(stored, name.data(), name.size()) == 0 &&
         stored[name.size()] == '\0';
}

// Searches one table, whose address and count are each read through a fresh walk from the unit.
bool find_in_table(const HostApi& host, HostHandle unit, uint32_t table_field, uint32_t count_field,
                   uint32_t entry_size, std::string_view name, int32_t* bone) {
  HostAddress table;
  uint32_t count_bits;
  if (!host_name_table(host, unit, table_field, &table) || table == 0) return false;
  if (!host_name_tables_field(host, unit, count_field, &count_bits)) return false;
  int32_t count = static_cast<int32_t>(count_bits);
  for (int32_t i = 0; i < count; ++i) {
    HostAddress entry = table + static_cast<uint32_t>(i) * entry_size;
    if (entry_named(entry, name)) {
      *bone = host_read_i32(entry + k_entry_bone_index);
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t find_bone(const HostApi& host, HostHandle unit, std::string_view name, int32_t* which) {
  int32_t bone = k_no_bone;
  int32_t table = k_neither_table;
  if (find_in_table(host, unit, k_first_name_table, k_first_name_count, k_first_entry_size, name,
                    &bone)) {
    table = k_first_table;
  } else if (find_in_table(host, unit, k_second_name_table, k_second_name_count,
                           k_second_entry_size, name, &bone)) {
    table = k_second_table;
  }
  if (which) *which = table;
  return bone;
}

}  // namespace phys

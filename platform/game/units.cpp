#include "platform/game/units.h"

#include <cstring>
#include <stdexcept>

namespace game {
namespace {

// The game's record layout. The plug-in keeps its own copy of these offsets; the game's are
// written out here on their own so that a wrong offset on either side shows in the tests.
constexpr uint32_t k_unit_size = 0x100;
// Following the chain means reading the pointer at unit + 0x28, then at first link + 0x20, then at
// second link + 0x98, which gives the model.
constexpr uint32_t k_unit_first_link = 0x28;
constexpr uint32_t k_first_link_size = 0x40;
constexpr uint32_t k_first_link_second_link = 0x20;
constexpr uint32_t k_second_link_size = 0xA0;
constexpr uint32_t k_second_link_model = 0x98;
constexpr uint32_t k_model_size = 0x80;
constexpr uint32_t k_model_name_tables = 0x44;
constexpr uint32_t k_model_transforms = 0x6C;
constexpr uint32_t k_name_tables_size = 0x50;
constexpr uint32_t k_second_table = 0x40;
constexpr uint32_t k_second_count = 0x44;
constexpr uint32_t k_first_table = 0x48;
constexpr uint32_t k_first_count = 0x4C;
constexpr uint32_t k_first_entry_size = 200;
constexpr uint32_t k_second_entry_size = 196;
constexpr uint32_t k_entry_name = 0x58;
constexpr uint32_t k_entry_name_size = 80;
// The name field starts at 0x58 and is 80 bytes long, so it ends at 0xA8, exactly where the index
// begins.
constexpr uint32_t k_entry_index = 0xA8;
constexpr uint32_t k_transform_size = 80;
constexpr uint32_t k_transform_fields = 0x28;  // x, y, z, then rotation x, y, z, w
static_assert(sizeof(BoneTransformFields) == 7 * sizeof(float));

void put_u32(HostArena& arena, uint32_t address, uint32_t value) {
  std::memcpy(arena.pointer(address), &value, sizeof value);
}

// The names of a table that get an entry: an empty name is a bone without one.
uint32_t named_count(const std::vector<std::string>& names) {
  uint32_t count = 0;
  for (const std::string& name : names) count += name.empty() ? 0 : 1;
  return count;
}

// Writes one name table and returns its address; bone indices count on from `first_index`, over
// the unnamed bones too, so the indices of a table with unnamed bones go past its entry count.
uint32_t make_name_table(HostArena& arena, const std::vector<std::string>& names,
                         uint32_t entry_size, int32_t first_index) {
  uint32_t table = arena.allocate(entry_size * named_count(names));
  uint32_t entry = table;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    std::memcpy(arena.pointer(entry + k_entry_name), names[i].data(), names[i].size());
    put_u32(arena, entry + k_entry_index,
            static_cast<uint32_t>(first_index + static_cast<int32_t>(i)));
    entry += entry_size;
  }
  return table;
}

}  // namespace

const UnitRecords& Units::add(Handle handle, float x, float y,
                              const std::vector<std::string>& first,
                              const std::vector<std::string>& second) {
  if (handle == 0) throw std::invalid_argument("the unit handle 0 names no unit");
  // The plug-in writes bone 0 of a unit-bound model until a root bone is chosen; a model without
  // bones would have it land in the next record of the arena.
  if (first.empty() && second.empty()) throw std::invalid_argument("a model needs a bone");
  for (const auto* names : {&first, &second}) {
    for (const std::string& name : *names) {
      if (name.size() >= k_entry_name_size || name.find('\0') != std::string::npos) {
        throw std::invalid_argument("bone name '" + name + "' does not fit a name entry");
      }
    }
  }
  Unit unit;
  unit.x = x;
  unit.y = y;
  unit.bone_names = first;
  unit.bone_names.insert(unit.bone_names.end(), second.begin(), second.end());

  UnitRecords& r = unit.records;
  r.bone_count = static_cast<int32_t>(unit.bone_names.size());
  r.unit = arena_.allocate(k_unit_size);
  r.first_link = arena_.allocate(k_first_link_size);
  r.second_link = arena_.allocate(k_second_link_size);
  r.model = arena_.allocate(k_model_size);
  r.name_tables = arena_.allocate(k_name_tables_size);
  r.first_names = make_name_table(arena_, first, k_first_entry_size, 0);
  if (!second.empty()) {
    r.second_names =
        make_name_table(arena_, second, k_second_entry_size, static_cast<int32_t>(first.size()));
  }
  r.transforms = arena_.allocate(k_transform_size * unit.bone_names.size());

  put_u32(arena_, r.unit + k_unit_first_link, r.first_link);
  put_u32(arena_, r.first_link + k_first_link_second_link, r.second_link);
  put_u32(arena_, r.second_link + k_second_link_model, r.model);
  put_u32(arena_, r.model + k_model_name_tables, r.name_tables);
  put_u32(arena_, r.model + k_model_transforms, r.transforms);
  put_u32(arena_, r.name_tables + k_second_table, r.second_names);
  put_u32(arena_, r.name_tables + k_second_count, named_count(second));
  put_u32(arena_, r.name_tables + k_first_table, r.first_names);
  put_u32(arena_, r.name_tables + k_first_count, named_count(first));

  Unit& stored = units_[handle] = std::move(unit);
  return stored.records;
}

const Unit* Units::find(Handle handle) const {
  auto found = units_.find(handle);
  return found == units_.end() ? nullptr : &found->second;
}

// Gives the addresses of the pointer fields, not what they hold. They are computed from the saved
// records, so they stay right after a test has overwritten a pointer. An unknown handle gives all
// zeros.
UnitLinks Units::links(Handle handle) const {
  const Unit* unit = find(handle);
  if (!unit) return {};
  const UnitRecords& r = unit->records;
  return {r.unit + k_unit_first_link, r.first_link + k_first_link_second_link,
          r.second_link + k_second_link_model, r.model + k_model_name_tables,
          r.model + k_model_transforms};
}

// The first match wins, so a name in both tables means the first table's bone. On false, out is
// left untouched. Bone 2 is read from transforms + 2 * 80 + 0x28.
bool Units::bone_transform(Handle handle, std::string_view name, BoneTransformFields* out) const {
  const Unit* unit = find(handle);
  if (!unit) return false;
  for (size_t index = 0; index < unit->bone_names.size(); ++index) {
    if (unit->bone_names[index] != name) continue;
    uint32_t transform = unit->records.transforms + static_cast<uint32_t>(index) * k_transform_size;
    std::memcpy(out, arena_.pointer(transform + k_transform_fields), sizeof *out);
    return true;
  }
  return false;
}

// The call is counted before the lookup, so unknown handles, which give 0, count too.
uint32_t Units::handle_to_object(Handle handle) {
  ++objects_looked_up;
  const Unit* unit = find(handle);
  return unit ? unit->records.unit : 0;
}

// Counts even when the handle is unknown and nothing moves; placing a unit in x and y counts as
// two moves.
void Units::set_x(Handle handle, float x) {
  ++unit_moves;
  auto found = units_.find(handle);
  if (found != units_.end()) found->second.x = x;
}

void Units::set_y(Handle handle, float y) {
  ++unit_moves;
  auto found = units_.find(handle);
  if (found != units_.end()) found->second.y = y;
}

}  // namespace game

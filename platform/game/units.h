// The simulated game's units and their models. Each unit is a chain of host records in the
// low-memory arena, laid out as the game lays them out: unit record → first link → second link →
// model record, whose bone name tables and bone transform array the plug-in reads and writes by
// 32-bit address.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game/host_arena.h"

namespace game {

using Handle = uint32_t;

// The 32-bit addresses of one unit's records, for tests that look at or break them.
struct UnitRecords {
  uint32_t unit = 0;
  uint32_t first_link = 0;
  uint32_t second_link = 0;
  uint32_t model = 0;
  uint32_t name_tables = 0;
  uint32_t first_names = 0;
  uint32_t second_names = 0;  // 0 when the model has no second table
  uint32_t transforms = 0;
  int32_t bone_count = 0;
};

// Where a link of the chain is stored: the address that holds the pointer to the next record.
struct UnitLinks {
  uint32_t unit_to_first_link, first_to_second_link, second_link_to_model, model_to_name_tables,
      model_to_transforms;
};

// One bone's transform as the model holds it (game units; rotation x, y, z, w).
struct BoneTransformFields {
  float x, y, z, rx, ry, rz, rw;
};

// A unit as the game knows it.
struct Unit {
  float x = 0, y = 0;
  UnitRecords records;
  std::vector<std::string> bone_names;  // by bone index: the first table's, then the second's
};

class Units {
 public:
  explicit Units(HostArena& arena) : arena_(arena) {}

  // Makes the unit with this handle at game (x, y), replacing one that had the handle. Its bones
  // are numbered in the order named: the first table's names, then the second's. An empty name
  // is a bone with a transform but no name entry (a model need not name every bone), so the
  // indices named may go past the number of names. With no second names the model has no second
  // table. Throws std::invalid_argument for the handle 0, a model without any bone name, or a
  // name that does not fit a name entry.
  const UnitRecords& add(Handle handle, float x, float y, const std::vector<std::string>& first,
                         const std::vector<std::string>& second);
  // The unit's handle names nothing from now on; its records stay where they are.
  void remove(Handle handle) { units_.erase(handle); }

  const Unit* find(Handle handle) const;
  // Every unit by handle (physim draws them).
  const std::map<Handle, Unit>& all() const { return units_; }
  UnitLinks links(Handle handle) const;
  // Reads the transform of the named bone; false when the unit or the name is unknown.
  bool bone_transform(Handle handle, std::string_view name, BoneTransformFields* out) const;

  // The host operations over the units.
  uint32_t handle_to_object(Handle handle);
  void set_x(Handle handle, float x);
  void set_y(Handle handle, float y);

  // How often the plug-in called each operation (benchmarks count host calls).
  uint64_t objects_looked_up = 0;
  uint64_t unit_moves = 0;

 private:
  HostArena& arena_;
  std::map<Handle, Unit> units_;
};

}  // namespace game

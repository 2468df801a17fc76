// Per-body state keyed by the script's body id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "host/host_api.h"
#include "physics/ode_handles.h"

namespace phys {

// A bound record's bind_mode: the unit follows the body and its root bone takes the height and
// rotation, or one bone takes the body's whole pose.
constexpr int32_t k_bind_unit = 0;
constexpr int32_t k_bind_bone = 1;

// One body of a script: its ODE body, newest shape geom, binding and frozen-rotation flag.
struct BodyRecord {
  dBodyID body = nullptr;
  dGeomID geom = nullptr;
  HostHandle unit = 0;
  int32_t root_bone = 0;
  // The model whose name tables gave root_bone, or 0 while it is bone 0 by default; a root bone
  // kept when the record moves to another unit is checked against that unit's model.
  HostAddress root_bone_model = 0;
  // The unit whose model root_bone_model is, named by its handle, which is the same in every
  // player's game where the model's address is not (the world state names the model by it).
  HostHandle root_bone_unit = 0;
  int32_t bound = 0;
  int32_t bind_mode = 0;
  int32_t bone = 0;
  float offset[3] = {0, 0, 0};
  float last_position[3] = {0, 0, 0};
  bool freeze_rotation = false;
};

// Script body id to record. Subscript lookup inserts an all-zero record for an absent id. Ordered
// by id, so that the walks of every step (units moved, rotations frozen) go in one order on every
// platform whatever ids came and went before. Beside the map it keeps the entries in id order in
// an array, made again after an entry came or went, for the walk that reads every body and must
// not pay a tree walk's chain of loads (the world digest).
class BodyTable {
 public:
  using Map = std::map<int32_t, BodyRecord>;
  using Entry = Map::value_type;

  BodyTable() = default;
  // Not copied: the copy's array would point into the other table's map.
  BodyTable(const BodyTable&) = delete;
  BodyTable& operator=(const BodyTable&) = delete;
  BodyTable(BodyTable&&) = default;
  BodyTable& operator=(BodyTable&&) = default;

  BodyRecord& operator[](int32_t id) {
    auto [entry, inserted] = map_.try_emplace(id);
    if (inserted) order_stale_ = true;
    return entry->second;
  }
  using iterator = Map::iterator;
  using mapped_type = BodyRecord;
  // The entry of the id, made all-zero when absent; whether it was made.
  std::pair<Map::iterator, bool> try_emplace(int32_t id) {
    auto made = map_.try_emplace(id);
    if (made.second) order_stale_ = true;
    return made;
  }
  BodyRecord& at(int32_t id) { return map_.at(id); }
  const BodyRecord& at(int32_t id) const { return map_.at(id); }
  Map::iterator find(int32_t id) { return map_.find(id); }
  Map::const_iterator find(int32_t id) const { return map_.find(id); }
  size_t count(int32_t id) const { return map_.count(id); }
  size_t size() const { return map_.size(); }
  Map::iterator begin() { return map_.begin(); }
  Map::iterator end() { return map_.end(); }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

  void erase(Map::iterator entry) {
    map_.erase(entry);
    order_stale_ = true;
  }
  size_t erase(int32_t id) {
    size_t erased = map_.erase(id);
    if (erased != 0) order_stale_ = true;
    return erased;
  }

  // Notes that a record of the table holds more than its body and shape (a binding, an offset, a
  // frozen rotation); every command that sets such a field calls it. Until then the world digest
  // need not walk the table.
  void note_decorated() { decorated_ = true; }
  bool decorated() const { return decorated_; }

  // Every entry in increasing id order. Valid until an entry comes or goes; a record's fields
  // may change meanwhile (the entries point into the map).
  const std::vector<const Entry*>& in_order() const {
    if (order_stale_) {
      order_.clear();
      for (const Entry& entry : map_) order_.push_back(&entry);
      order_stale_ = false;
    }
    return order_;
  }

 private:
  Map map_;
  mutable std::vector<const Entry*> order_;
  mutable bool order_stale_ = false;
  bool decorated_ = false;
};

}  // namespace phys

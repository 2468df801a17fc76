// An entry of an id table made ready before the object it will name: a command that makes an
// object takes its table entry first, so that nothing is left half-made when the object or the
// entry cannot be had. The entry goes again unless the command keeps it.
#pragma once

#include <cstdint>
#include <utility>

namespace phys {

template <typename Table>
class TableSlot {
 public:
  using Value = typename Table::mapped_type;

  // May throw std::bad_alloc, before anything is made.
  TableSlot(Table& table, int32_t id) : table_(table) {
    auto [entry, inserted] = table.try_emplace(id);
    entry_ = entry;
    inserted_ = inserted;
  }
  ~TableSlot() {
    if (inserted_ && !kept_) table_.erase(entry_);
  }
  TableSlot(const TableSlot&) = delete;
  TableSlot& operator=(const TableSlot&) = delete;

  // The value the id holds now: an earlier one, or the default of a new entry.
  const Value& value() const { return entry_->second; }

  // Stores the value under the id (an earlier value is overwritten); allocates nothing.
  void keep(Value value) {
    entry_->second = std::move(value);
    kept_ = true;
  }

 private:
  Table& table_;
  typename Table::iterator entry_;
  bool inserted_ = false;
  bool kept_ = false;
};

}  // namespace phys

/*
 * Keeps a dense vector of entries and a map from body to vector index in step, so that finding or
 * removing a body needs no search.
 */
#include "physics/world_bodies.h"

#include <cassert>

#include "physics/body_record.h"
#include "physics/ode_types.h"

namespace phys {

void WorldBodies::add(dBodyID body) {
  assert(index_.count(body) == 0);
  list_.push_back({body, body_id(body), {0, 0, 0}, false, 0, true, 0, 0, made_});
  try {
    index_.emplace(body, list_.size() - 1);
  } catch (...) {
    list_.pop_back();
    throw;
  }
  ++made_;
}

void WorldBodies::remove(dBodyID body) {
  auto found = index_.find(body);
  assert(found != index_.end());
  size_t at = found->second;
  index_.erase(found);
  // Of A, B, C, removing A puts C at index 0 and re-points its map entry; removing C moves
  // nothing, so the order holds.
  if (at + 1 != list_.size()) {
    list_[at] = list_.back();
    index_[list_[at].body] = at;
    in_made_order_ = false;
  }
  list_.pop_back();
}

void WorldBodies::clear() {
  list_.clear();
  index_.clear();
  any_unstepped_ = false;
  made_ = 0;
  in_made_order_ = true;
}

void WorldBodies::note_step() {
  if (!any_unstepped_) return;
  any_unstepped_ = false;
  for (WorldBody& entry : list_) {
    // A disabled body keeps its bits, which sets the flag again for the next step's walk.
    if (entry.unstepped != 0 && dBodyIsEnabled(entry.body)) entry.unstepped = 0;
    any_unstepped_ |= entry.unstepped != 0;
  }
}

}  // namespace phys

#include "physics/ray_index.h"

#include <algorithm>
#include <cmath>

#include "physics/ode_types.h"

// Asks for the cache line holding *address ahead of its use; nothing where the compiler has no
// such hint.
#if defined(__GNUC__)
#define PHYS_PREFETCH(address) __builtin_prefetch(address)
#else
#define PHYS_PREFETCH(address) static_cast<void>(address)
#endif

namespace phys {
namespace {

bool finite_box(const float* box) {
  for (int k = 0; k < 6; ++k) {
    if (!std::isfinite(box[k])) return false;
  }
  return true;
}

void unite(float* box, const float* a, const float* b) {
  for (int k = 0; k < 3; ++k) {
    box[2 * k] = std::min(a[2 * k], b[2 * k]);
    box[2 * k + 1] = std::max(a[2 * k + 1], b[2 * k + 1]);
  }
}

double surface_area(const float* box) {
  double x = box[1] - box[0], y = box[3] - box[2], z = box[5] - box[4];
  return x * y + y * z + z * x;
}

float centre(const float* box, int axis) { return 0.5f * (box[2 * axis] + box[2 * axis + 1]); }

// Whether the segment passes through the box widened by the margin (and by a little of the box's
// own magnitude, for the rounding of boxes far from the origin).
bool segment_reaches(const RaySegment& s, const float* box) {
  float t0 = -s.margin, t1 = s.length + s.margin;
  return clip_line_to_box(s.origin, s.direction, box, s.margin, 1e-5f, 0, t0, t1);
}

}  // namespace

void RayIndex::attach(dSpaceID space) {
  detach();
  space_ = space;
  dSpaceSetObserver(space, &RayIndex::observe, this);
}

void RayIndex::detach() {
  if (space_) dSpaceSetObserver(space_, nullptr, nullptr);
  space_ = nullptr;
  slots_.clear();
  free_slots_.clear();
  pending_.clear();
  loose_.clear();
  pairs_.clear();
  clock_ = 0;
  tree_leaves_ = dead_leaves_ = 0;
  built_area_ = 0;
}

// Every slot is pending at most once and free at most once, so lists with the slots' capacity take
// every event without growing.
void RayIndex::make_room() {
  if (free_slots_.empty() && slots_.size() == slots_.capacity()) {
    slots_.reserve(std::max<size_t>(16, 2 * slots_.size()));
  }
  pending_.reserve(slots_.capacity());
  free_slots_.reserve(slots_.capacity());
}

void RayIndex::observe(void* data, dGeomID geom, int event) {
  static_cast<RayIndex*>(data)->on_event(geom, event);
}

// Added and moved-while-clean geoms go to the front of the space's list: a fresh order number
// keeps that. Nothing here reads the geom itself, which may still be under construction.
void RayIndex::on_event(dGeomID geom, int event) {
  if (event == dSpaceGeomAdded) {
    uint32_t slot;
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
      slots_[slot] = Slot{};
    } else {
      // Allocates nothing after make_room; a geom made without it (by a test) may grow the list.
      slot = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[slot].geom = geom;
    slots_[slot].order = ++clock_;
    dGeomSetObserverTag(geom, slot + 1);
    mark_pending(slot);
    return;
  }
  uint32_t tag = dGeomGetObserverTag(geom);
  if (tag == 0) return;
  uint32_t slot = tag - 1;
  if (event == dSpaceGeomToFront) {
    slots_[slot].order = ++clock_;
    mark_pending(slot);
  } else if (event == dSpaceGeomMoved) {
    mark_pending(slot);
  } else if (event == dSpaceGeomRemoved) {
    release_slot(slot);
  }
}

void RayIndex::mark_pending(uint32_t slot) {
  if (slots_[slot].pending) return;
  slots_[slot].pending = true;
  pending_.push_back(slot);
}

// A slot whose leaf is in the tree stays taken until the next build (the leaf still names it),
// and a pending one until the refresh that meets it.
void RayIndex::release_slot(uint32_t slot) {
  Slot& s = slots_[slot];
  dGeomSetObserverTag(s.geom, 0);
  s.geom = nullptr;
  if (s.place == Place::tree) {
    node(s.leaf).link = -1;
    ++dead_leaves_;
    return;
  }
  if (s.place == Place::loose) std::erase(loose_, slot);
  s.place = Place::none;
  if (!s.pending) free_slots_.push_back(slot);
}

void RayIndex::refresh() {
  if (pending_.empty()) return;
  moved_leaves_.clear();
  for (uint32_t slot : pending_) {
    Slot& s = slots_[slot];
    s.pending = false;
    if (!s.geom) {
      if (s.place == Place::none) free_slots_.push_back(slot);
      continue;
    }
    if (s.place == Place::none) {
      if (dGeomGetClass(s.geom) == dRayClass) {
        s.place = Place::left_out;
        continue;
      }
      s.place = Place::loose;
      loose_.push_back(slot);
    }
    if (s.place == Place::left_out) continue;
    dReal box[6];
    dGeomGetAABB(s.geom, box);
    std::copy(box, box + 6, s.box);
    if (s.place != Place::tree) continue;
    if (!finite_box(s.box)) {
      // A box without bound leaves the tree for the loose list, which tests it every time.
      node(s.leaf).link = -1;
      s.leaf = -1;
      ++dead_leaves_;
      s.place = Place::loose;
      loose_.push_back(slot);
      continue;
    }
    std::copy(s.box, s.box + 6, node(s.leaf).box);
    moved_leaves_.push_back(s.leaf);
  }
  pending_.clear();
  size_t bounded_loose = 0;
  for (uint32_t slot : loose_) bounded_loose += finite_box(slots_[slot].box) ? 1u : 0u;
  // A build costs n log n; it runs once the loose list or the dead leaves reach a share of the
  // tree, so that a world filled or emptied geom by geom pays about log n per geom.
  if (bounded_loose > 8 + tree_leaves_ / 8 || dead_leaves_ > 8 + tree_leaves_ / 4) {
    rebuild();
    return;
  }
  if (moved_leaves_.empty()) return;
  if (moved_leaves_.size() * 8 < tree_leaves_) {
    for (int32_t leaf : moved_leaves_) refit_up(leaf);
    return;
  }
  // Boxes that wandered far from where the tree grouped them make wide nodes: build anew.
  if (refit_all() > 4 * built_area_ + 1) rebuild();
}

double RayIndex::inner_area() const {
  double area = 0;
  for (const NodePair& pair : pairs_) {
    for (const Node& n : pair.node) {
      if (n.link >= 0) area += surface_area(n.box);
    }
  }
  return area;
}

void RayIndex::rebuild() {
  scratch_.clear();
  for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
    Slot& s = slots_[slot];
    if (s.place == Place::tree && !s.geom) {
      s = Slot{};
      free_slots_.push_back(slot);
    } else if (s.geom && (s.place == Place::tree || s.place == Place::loose) && finite_box(s.box)) {
      scratch_.push_back(slot);
    }
  }
  loose_.erase(std::remove_if(loose_.begin(), loose_.end(),
                              [&](uint32_t slot) { return finite_box(slots_[slot].box); }),
               loose_.end());
  pairs_.clear();
  tree_leaves_ = scratch_.size();
  dead_leaves_ = 0;
  if (!scratch_.empty()) {
    pairs_.reserve(scratch_.size());
    pairs_.emplace_back();
    pairs_[0].node[0].link = -1;  // unused: the root stands alone in the first pair
    build(scratch_.data(), scratch_.data() + scratch_.size(), k_root, -1);
  }
  built_area_ = inner_area();
}

// Fills node `id` with the subtree over the slots [first, last): split at the median centre along
// the axis on which the centres spread furthest.
void RayIndex::build(uint32_t* first, uint32_t* last, int32_t id, int32_t parent) {
  node(id).parent = parent;
  if (last - first == 1) {
    Slot& s = slots_[*first];
    std::copy(s.box, s.box + 6, node(id).box);
    node(id).link = -2 - static_cast<int32_t>(*first);
    s.place = Place::tree;
    s.leaf = id;
    return;
  }
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) lo[k] = hi[k] = centre(slots_[*first].box, k);
  for (const uint32_t* p = first; p != last; ++p) {
    for (int k = 0; k < 3; ++k) {
      float c = centre(slots_[*p].box, k);
      lo[k] = std::min(lo[k], c);
      hi[k] = std::max(hi[k], c);
    }
  }
  int axis = 0;
  for (int k = 1; k < 3; ++k) {
    if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
  }
  uint32_t* middle = first + (last - first) / 2;
  std::nth_element(first, middle, last, [&](uint32_t a, uint32_t b) {
    float ca = centre(slots_[a].box, axis), cb = centre(slots_[b].box, axis);
    return ca < cb || (ca == cb && a < b);
  });
  int32_t children = static_cast<int32_t>(2 * pairs_.size());
  pairs_.emplace_back();
  node(id).link = children;
  build(first, middle, children, id);
  build(middle, last, children + 1, id);
  unite(node(id).box, node(children).box, node(children + 1).box);
}

// A parent's pair comes before its children's, so a walk from the back meets every child first.
// Returns the inner nodes' summed surface area.
double RayIndex::refit_all() {
  double area = 0;
  for (size_t i = pairs_.size(); i-- > 0;) {
    for (Node& n : pairs_[i].node) {
      if (n.link < 0) continue;
      unite(n.box, node(n.link).box, node(n.link + 1).box);
      area += surface_area(n.box);
    }
  }
  return area;
}

// From a leaf up while the parents' boxes change.
void RayIndex::refit_up(int32_t id) {
  for (int32_t parent = node(id).parent; parent >= 0; parent = node(parent).parent) {
    Node& p = node(parent);
    float box[6];
    unite(box, node(p.link).box, node(p.link + 1).box);
    if (std::equal(box, box + 6, p.box)) return;
    std::copy(box, box + 6, p.box);
  }
}

// A walk after the caches went cold (a step, the game's own work) waits for memory at every pair:
// each inner child that the segment reaches has its children's pair fetched at once, and each
// leaf's slot when met, so that the waits of the two branches and of the slots overlap.
const std::vector<dGeomID>& RayIndex::candidates(const RaySegment& segment) {
  found_slots_.clear();
  auto take_leaf = [&](int32_t link) {
    if (link == -1) return;  // its geom left the tree
    uint32_t slot = static_cast<uint32_t>(-2 - link);
    PHYS_PREFETCH(&slots_[slot]);
    found_slots_.push_back(slot);
  };
  if (!pairs_.empty() && segment_reaches(segment, node(k_root).box)) {
    stack_.clear();
    if (node(k_root).link >= 0)
      stack_.push_back(k_root);
    else
      take_leaf(node(k_root).link);
    while (!stack_.empty()) {
      int32_t first = node(stack_.back()).link;
      stack_.pop_back();
      for (int32_t id = first; id <= first + 1; ++id) {
        const Node& child = node(id);
        if (!segment_reaches(segment, child.box)) continue;
        if (child.link >= 0) {
          PHYS_PREFETCH(&node(child.link));
          stack_.push_back(id);
        } else {
          take_leaf(child.link);
        }
      }
    }
  }
  found_.clear();
  for (uint32_t slot : found_slots_) {
    const Slot& s = slots_[slot];
    found_.emplace_back(s.order, s.geom);
  }
  for (uint32_t slot : loose_) {
    const Slot& s = slots_[slot];
    if (segment_reaches(segment, s.box)) found_.emplace_back(s.order, s.geom);
  }
  std::sort(found_.begin(), found_.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  candidates_.clear();
  for (const auto& entry : found_) candidates_.push_back(entry.second);
  return candidates_;
}

}  // namespace phys

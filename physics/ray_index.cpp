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
  quads_.clear();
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
    link(s.leaf) = -1;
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
      link(s.leaf) = -1;
      s.leaf = -1;
      ++dead_leaves_;
      s.place = Place::loose;
      loose_.push_back(slot);
      continue;
    }
    set_lane_box(s.leaf, s.box);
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

void RayIndex::set_lane_box(int32_t lane, const float* box) {
  Quad& quad = quads_[static_cast<size_t>(lane >> 2)];
  for (int k = 0; k < 6; ++k) quad.bounds[k][lane & 3] = box[k];
}

// The box around the quad's lanes, those of leaves whose geoms left the tree included.
void RayIndex::quad_box(const Quad& quad, float* box) const {
  for (int k = 0; k < 3; ++k) {
    float lo = quad.bounds[2 * k][0], hi = quad.bounds[2 * k + 1][0];
    for (int32_t lane = 1; lane < quad.count; ++lane) {
      lo = std::min(lo, quad.bounds[2 * k][lane]);
      hi = std::max(hi, quad.bounds[2 * k + 1][lane]);
    }
    box[2 * k] = lo;
    box[2 * k + 1] = hi;
  }
}

double RayIndex::inner_area() const {
  double area = 0;
  for (const Quad& quad : quads_) {
    float box[6];
    quad_box(quad, box);
    area += surface_area(box);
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
  quads_.clear();
  tree_leaves_ = scratch_.size();
  dead_leaves_ = 0;
  if (!scratch_.empty()) {
    quads_.reserve(scratch_.size() / 2 + 1);
    build(scratch_.data(), scratch_.data() + scratch_.size(), -1);
  }
  built_area_ = inner_area();
}

// The median of the slots [first, last) by their centres along the axis on which the centres
// spread furthest; the slots before it go to one side, the rest to the other.
uint32_t* RayIndex::split(uint32_t* first, uint32_t* last) const {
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
  return middle;
}

// Appends the quad over the slots [first, last), held by the lane `parent`: split in two at the
// median and each half again where it holds more than one slot, as a binary tree's two levels;
// each of the (up to) four parts is a leaf or a quad of its own, made after this one.
void RayIndex::build(uint32_t* first, uint32_t* last, int32_t parent) {
  int32_t id = static_cast<int32_t>(quads_.size());
  quads_.emplace_back();
  quads_.back().parent = parent;
  uint32_t* cuts[5] = {first, first, first, first, last};
  int parts = 0;
  if (last - first <= 4) {
    for (uint32_t* p = first; p != last; ++p) cuts[parts++] = p;
  } else {
    uint32_t* middle = split(first, last);
    cuts[parts++] = first;
    if (middle - first > 1) cuts[parts++] = split(first, middle);
    cuts[parts++] = middle;
    if (last - middle > 1) cuts[parts++] = split(middle, last);
  }
  cuts[parts] = last;
  quads_[static_cast<size_t>(id)].count = parts;
  for (int i = 0; i < parts; ++i) {
    int32_t lane = 4 * id + i;
    if (cuts[i + 1] - cuts[i] == 1) {
      Slot& s = slots_[*cuts[i]];
      set_lane_box(lane, s.box);
      link(lane) = -2 - static_cast<int32_t>(*cuts[i]);
      s.place = Place::tree;
      s.leaf = lane;
      continue;
    }
    int32_t child = static_cast<int32_t>(quads_.size());
    build(cuts[i], cuts[i + 1], lane);
    link(lane) = child;
    float box[6];
    quad_box(quads_[static_cast<size_t>(child)], box);
    set_lane_box(lane, box);
  }
}

// A parent comes before its children, so a walk from the back meets every child first. Returns
// the quads' summed surface area.
double RayIndex::refit_all() {
  double area = 0;
  for (size_t i = quads_.size(); i-- > 0;) {
    float box[6];
    quad_box(quads_[i], box);
    area += surface_area(box);
    if (quads_[i].parent >= 0) set_lane_box(quads_[i].parent, box);
  }
  return area;
}

// From a leaf's lane up while the boxes of the lanes that hold its quads change.
void RayIndex::refit_up(int32_t lane) {
  for (int32_t up = quads_[static_cast<size_t>(lane >> 2)].parent; up >= 0;) {
    const Quad& quad = quads_[static_cast<size_t>(lane >> 2)];
    float box[6];
    quad_box(quad, box);
    const Quad& holder = quads_[static_cast<size_t>(up >> 2)];
    bool same = true;
    for (int k = 0; k < 6; ++k) same = same && holder.bounds[k][up & 3] == box[k];
    if (same) return;
    set_lane_box(up, box);
    lane = up;
    up = holder.parent;
  }
}

// A walk after the caches went cold (a step, the game's own work) waits for memory at every pair:
// each inner child that the segment reaches has its children's pair fetched at once, and each
// leaf's slot when met, so that the waits of the two branches and of the slots overlap.
const std::vector<dGeomID>& RayIndex::candidates(const RaySegment& segment) {
  found_slots_.clear();
  if (!quads_.empty()) {
    stack_.clear();
    stack_.push_back(0);
    while (!stack_.empty()) {
      const Quad& quad = quads_[static_cast<size_t>(stack_.back())];
      stack_.pop_back();
      for (int32_t lane = 0; lane < quad.count; ++lane) {
        int32_t to = quad.link[lane];
        if (to == -1) continue;  // its geom left the tree
        float box[6];
        for (int k = 0; k < 6; ++k) box[k] = quad.bounds[k][lane];
        if (!segment_reaches(segment, box)) continue;
        if (to >= 0) {
          const char* lines = reinterpret_cast<const char*>(&quads_[static_cast<size_t>(to)]);
          PHYS_PREFETCH(lines);
          PHYS_PREFETCH(lines + 64);
          stack_.push_back(to);
        } else {
          uint32_t slot = static_cast<uint32_t>(-2 - to);
          PHYS_PREFETCH(&slots_[slot]);
          found_slots_.push_back(slot);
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

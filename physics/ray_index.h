// A bounding volume hierarchy over the bounding boxes of the space's geoms, which a ray test asks
// for the geoms its segment may meet instead of testing the ray's box against every geom.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

// The ray's segment as the index tests it against boxes: origin + t * direction for t in
// [0, length], with boxes widened by `margin` so that rounding never loses a hit.
struct RaySegment {
  float origin[3];
  float direction[3];
  float length;
  float margin;
};

// The slab test: clips [t0, t1] to the part of the line origin + t * direction that lies in the box
// (lo and hi of each axis in turn), the box widened on each axis by `widen` and by `share` of the
// larger magnitude of its two bounds, and the part widened by `slack` at both ends. False when
// nothing is left.
inline bool clip_line_to_box(const float* origin, const float* direction, const float* box,
                             float widen, float share, float slack, float& t0, float& t1) {
  for (int k = 0; k < 3; ++k) {
    float grow = share != 0
                     ? widen + share * std::max(std::fabs(box[2 * k]), std::fabs(box[2 * k + 1]))
                     : widen;
    float lo = box[2 * k] - grow, hi = box[2 * k + 1] + grow;
    float o = origin[k], d = direction[k];
    if (d == 0) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float a = (lo - o) / d, b = (hi - o) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a - slack);
    t1 = std::min(t1, b + slack);
    if (t0 > t1) return false;
  }
  return true;
}

// Follows one space through its observer (every geom that joins, moves in or leaves it), keeps
// each geom's box and the order of the space's list, and refreshes only what moved. Rays are left
// out: ODE has no collider for a pair of rays.
class RayIndex {
 public:
  RayIndex() = default;
  ~RayIndex() { detach(); }
  RayIndex(const RayIndex&) = delete;
  RayIndex& operator=(const RayIndex&) = delete;

  // Follows the space from now on; it must be empty (a fresh world's). Forgets a previous one.
  void attach(dSpaceID space);
  void detach();

  // Makes room for one more geom in the space, so that the observer allocates nothing while ODE
  // adds, moves or removes a geom (it cannot be left half-done there). May throw std::bad_alloc;
  // called before every geom is made in the space.
  void make_room();

  // Reads the boxes of the geoms that moved or came since the last refresh.
  void refresh();

  // After a refresh: the geoms whose boxes the segment may meet, in the order in which the space's
  // list holds them (the order of dSpaceCollide2's pairs). The list is reused between calls.
  const std::vector<dGeomID>& candidates(const RaySegment& segment);

 private:
  enum class Place : uint8_t { none, tree, loose, left_out };
  struct Slot {
    dGeomID geom = nullptr;  // null once the geom left the space
    uint64_t order = 0;      // larger: nearer the front of the space's list
    float box[6] = {0, 0, 0, 0, 0, 0};
    int32_t leaf = -1;  // its lane (quad * 4 + lane) while in the tree
    Place place = Place::none;
    bool pending = false;
  };
  // Four children side by side, 128 bytes (two cache lines fetched together): a ray tests four
  // boxes a load where a binary tree takes two, so a walk from the root to a leaf waits for memory
  // half as many times. A child is a lane: its box (bounds[k][lane], in the order of an ODE box:
  // min x, max x, min y, max y, min z, max z) and its link. Lanes from `count` on are unused.
  struct alignas(64) Quad {
    float bounds[6][4];
    // >= 0: the child quad; <= -2: a leaf, -2 - its slot; -1: a leaf whose geom left the tree.
    int32_t link[4];
    int32_t parent;  // the lane that holds this quad (quad * 4 + lane); -1 for the root quad
    int32_t count;
  };
  static_assert(sizeof(Quad) == 128);
  int32_t& link(int32_t lane) { return quads_[static_cast<size_t>(lane >> 2)].link[lane & 3]; }
  void set_lane_box(int32_t lane, const float* box);
  void quad_box(const Quad& quad, float* box) const;

  static void observe(void* data, dGeomID geom, int event);
  void on_event(dGeomID geom, int event);
  void mark_pending(uint32_t slot);
  void release_slot(uint32_t slot);
  void rebuild();
  void build(uint32_t* first, uint32_t* last, int32_t parent);
  uint32_t* split(uint32_t* first, uint32_t* last) const;
  double refit_all();
  void refit_up(int32_t lane);
  double inner_area() const;

  dSpaceID space_ = nullptr;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_slots_;
  std::vector<uint32_t> pending_;
  std::vector<uint32_t> loose_;  // slots tested one by one: new since the last build, or unbounded
  std::vector<Quad> quads_;      // the root first, a parent before its children
  uint64_t clock_ = 0;
  size_t tree_leaves_ = 0;
  size_t dead_leaves_ = 0;  // leaves whose geom left the space
  double built_area_ = 0;   // the nodes' summed surface area right after the last build
  std::vector<uint32_t> scratch_;
  std::vector<int32_t> moved_leaves_;
  std::vector<int32_t> stack_;
  std::vector<uint32_t> found_slots_;
  std::vector<std::pair<uint64_t, dGeomID>> found_;
  std::vector<dGeomID> candidates_;
};

}  // namespace phys

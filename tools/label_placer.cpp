#include "tools/label_placer.h"

namespace phys {
namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

LabelBox LabelPlacer::place(double x, double y, double gap, double width, double height) {
  // Directions around the anchor, in order of preference: above, right, below, left, corners.
  constexpr double k_directions[][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0},
                                        {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
  constexpr int k_rings = 4;
  LabelBox first{};
  for (int ring = 0; ring < k_rings; ++ring) {
    double d = gap + ring * height;
    for (const auto& dir : k_directions) {
      // The box's edge nearest the anchor lies d pixels off it.
      double left = dir[0] > 0 ? x + d : dir[0] < 0 ? x - d - width : x - width / 2;
      double top = dir[1] > 0 ? y + d : dir[1] < 0 ? y - d - height : y - height / 2;
      LabelBox box{left, top, width, height};
      if (ring == 0 && &dir == &k_directions[0]) first = box;
      bool free = true;
      for (const LabelBox& other : placed_) {
        if (overlap(box, other)) {
          free = false;
          break;
        }
      }
      if (free) {
        placed_.push_back(box);
        return box;
      }
    }
  }
  placed_.push_back(first);
  return first;
}

}  // namespace phys

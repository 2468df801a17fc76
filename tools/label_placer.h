// Placing text labels beside the things they name so that no two overlap, for pictures of the
// world (the page of a run does the same in its script).
#pragma once

#include <vector>

namespace phys {

// A label's box in pixels: left, top, width, height.
struct LabelBox {
  double x, y, width, height;
};

class LabelPlacer {
 public:
  // The box for a label of the given size beside the anchor, `gap` pixels off it: above it when
  // that place is free, else the first free one of right, below, left and the corners, further
  // out step by step; where all are taken, above it.
  LabelBox place(double anchor_x, double anchor_y, double gap, double width, double height);

 private:
  std::vector<LabelBox> placed_;
};

}  // namespace phys

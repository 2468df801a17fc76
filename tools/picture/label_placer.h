// Placing text labels beside the things they name so that no two overlap, for pictures of the
// world (the page of a run does the same in its script).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace phys {

// A label's box in pixels: left, top, width, height.
struct LabelBox {
  double x, y, width, height;
};

class LabelPlacer {
 public:
  // Labels within a picture of this many pixels (those outside it are checked at its edges).
  LabelPlacer(double width, double height);

  // The box for a label of the given size beside the anchor, `gap` pixels off it: above it when
  // that place is free, else the first free one of right, below, left and the corners, further
  // out step by step; none where all are taken: that label is left out, so that no two overlap.
  std::optional<LabelBox> place(double anchor_x, double anchor_y, double gap, double width,
                                double height);

 private:
  bool free(const LabelBox& box) const;
  void keep(const LabelBox& box);

  template <typename Visit>
  void for_cells(const LabelBox& box, Visit&& visit) const;

  // The placed boxes by the grid cells they cover, so that a new box is checked against its
  // neighbours only and many labels cost in proportion to their number.
  static constexpr double k_cell = 32;
  int columns_, rows_;
  std::vector<LabelBox> placed_;
  std::vector<std::vector<uint32_t>> cells_;
};

}  // namespace phys

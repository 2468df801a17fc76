#include "tools/picture/label_placer.h"

#include <algorithm>
#include <cmath>

namespace phys {
namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

LabelPlacer::LabelPlacer(double width, double height)
    : columns_(static_cast<int>(std::ceil(std::clamp(width, 1.0, 1e5) / k_cell))),
      rows_(static_cast<int>(std::ceil(std::clamp(height, 1.0, 1e5) / k_cell))),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

// The grid cells a box covers; a box beyond the picture's edge counts in the edge's cells.
template <typename Visit>
void LabelPlacer::for_cells(const LabelBox& box, Visit&& visit) const {
  auto index = [](double at, int count) {
    double i = std::floor(at / k_cell);
    return i > 0 ? static_cast<int>(std::min(i, static_cast<double>(count - 1))) : 0;
  };
  int x1 = index(box.x + box.width, columns_), y1 = index(box.y + box.height, rows_);
  for (int cx = index(box.x, columns_); cx <= x1; ++cx) {
    for (int cy = index(box.y, rows_); cy <= y1; ++cy)
      visit(static_cast<size_t>(cy) * columns_ + cx);
  }
}

bool LabelPlacer::free(const LabelBox& box) const {
  bool clear = true;
  for_cells(box, [&](size_t cell) {
    if (!clear) return;
    for (uint32_t i : cells_[cell]) {
      if (overlap(box, placed_[i])) {
        clear = false;
        return;
      }
    }
  });
  return clear;
}

void LabelPlacer::keep(const LabelBox& box) {
  uint32_t index = static_cast<uint32_t>(placed_.size());
  placed_.push_back(box);
  for_cells(box, [&](size_t cell) { cells_[cell].push_back(index); });
}

std::optional<LabelBox> LabelPlacer::place(double x, double y, double gap, double width,
                                           double height) {
  // Directions around the anchor, in order of preference: above, right, below, left, corners.
  constexpr double k_directions[][2] = {{0, -1}, {1, 0},   {0, 1}, {-1, 0},
                                        {1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
  constexpr int k_rings = 4;
  for (int ring = 0; ring < k_rings; ++ring) {
    double d = gap + ring * height;
    for (const auto& dir : k_directions) {
      // The box's edge nearest the anchor lies d pixels off it.
      double left = dir[0] > 0 ? x + d : dir[0] < 0 ? x - d - width : x - width / 2;
      double top = dir[1] > 0 ? y + d : dir[1] < 0 ? y - d - height : y - height / 2;
      LabelBox box{left, top, width, height};
      if (free(box)) {
        keep(box);
        return box;
      }
    }
  }
  // No free place: the label is left out, and a crowded picture costs no more per label.
  return std::nullopt;
}

}  // namespace phys

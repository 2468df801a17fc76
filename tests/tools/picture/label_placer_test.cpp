#include "tools/picture/label_placer.h"

#include <vector>

#include <gtest/gtest.h>

namespace phys {
namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Labels of things close together take the places around them that are free: none covers
// another while there is room, the first sits above its anchor, and labels off the picture or
// far too many for the room still get a place.
TEST(label_placer, labels_of_things_close_together_do_not_overlap) {
  LabelPlacer placer(400, 300);
  std::vector<LabelBox> placed;
  for (int i = 0; i < 12; ++i) placed.push_back(placer.place(200 + i % 3, 150, 4, 30, 12));
  EXPECT_DOUBLE_EQ(placed[0].x, 185);
  EXPECT_DOUBLE_EQ(placed[0].y, 150 - 4 - 12);
  for (size_t i = 0; i < placed.size(); ++i) {
    for (size_t j = i + 1; j < placed.size(); ++j) {
      EXPECT_FALSE(overlap(placed[i], placed[j])) << "labels " << i << " and " << j;
    }
  }
  // Beyond the picture's edges, and more than the room around one anchor holds.
  LabelBox far = placer.place(-1e9, 1e9, 4, 30, 12);
  EXPECT_DOUBLE_EQ(far.x, -1e9 - 15);
  for (int i = 0; i < 200; ++i) placer.place(200, 150, 4, 30, 12);
}

}  // namespace
}  // namespace phys

#include "tools/picture/label_placer.h"

#include <vector>

#include <gtest/gtest.h>

namespace phys {
namespace {

bool overlap(const LabelBox& a, const LabelBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Labels of things close together take the places around them that are free: none covers
// another, the first sits above its anchor, labels off the picture get a place, and of far too
// many for the room the ones that find none are left out.
TEST(label_placer, labels_of_things_close_together_do_not_overlap) {
  LabelPlacer placer(400, 300);
  std::vector<LabelBox> placed;
  for (int i = 0; i < 12; ++i) placed.push_back(placer.place(200 + i % 3, 150, 4, 30, 12).value());
  EXPECT_DOUBLE_EQ(placed[0].x, 185);
  EXPECT_DOUBLE_EQ(placed[0].y, 150 - 4 - 12);
  for (size_t i = 0; i < placed.size(); ++i) {
    for (size_t j = i + 1; j < placed.size(); ++j) {
      EXPECT_FALSE(overlap(placed[i], placed[j])) << "labels " << i << " and " << j;
    }
  }
  // Beyond the picture's edges, and more than the room around one anchor holds.
  std::optional<LabelBox> far = placer.place(-1e9, 1e9, 4, 30, 12);
  ASSERT_TRUE(far);
  EXPECT_DOUBLE_EQ(far->x, -1e9 - 15);
  size_t left_out = 0;
  for (int i = 0; i < 200; ++i) {
    std::optional<LabelBox> box = placer.place(200, 150, 4, 30, 12);
    if (!box) {
      ++left_out;
      continue;
    }
    for (const LabelBox& other : placed) EXPECT_FALSE(overlap(*box, other));
    placed.push_back(*box);
  }
  EXPECT_GT(left_out, 150u);
}

}  // namespace
}  // namespace phys

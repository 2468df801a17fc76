#include "tools/script/terrain_files.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace phys {
namespace {

// Noise heights lie from 0 to the amplitude for every finite amplitude, the largest ones too
// (taking the amplitude first would overflow above about 2e31), and they are the amplitude times
// the hash's 24 bits scaled down: the same bits as before for every amplitude that did not
// overflow, so scenes on noise print what they printed.
TEST(terrain_files, noise_heights_lie_from_zero_to_any_finite_amplitude) {
  const float amplitudes[] = {1, 2.5f, 3e31f, FLT_MAX, -FLT_MAX, -7, 1e-30f};
  for (float amplitude : amplitudes) {
    Terrain terrain = noise_terrain(amplitude, 12345);
    float lo = 0, hi = 0;
    for (int x = -40; x <= 40; x += 3) {
      for (int y = -40; y <= 40; y += 3) {
        float h = terrain(static_cast<float>(x) * 32, static_cast<float>(y) * 32);
        ASSERT_TRUE(std::isfinite(h)) << amplitude << " at " << x << ", " << y;
        EXPECT_LE(std::fabs(h), std::fabs(amplitude)) << amplitude;
        EXPECT_TRUE(h == 0 || std::signbit(h) == std::signbit(amplitude)) << amplitude;
        lo = std::min(lo, std::fabs(h));
        hi = std::max(hi, std::fabs(h));
      }
    }
    EXPECT_GT(hi, std::fabs(amplitude) * 0.9f) << amplitude << ": the heights span the range";
  }
  Terrain small = noise_terrain(2.5f, 99), unit = noise_terrain(1, 99);
  for (int x = 0; x < 50; ++x) {
    float bits = unit(static_cast<float>(x), 3) * 16777216.0f;  // the hash's 24 bits, exact
    float before = 2.5f * bits * (1.0f / 16777216.0f);
    float now = small(static_cast<float>(x), 3);
    EXPECT_EQ(std::memcmp(&before, &now, sizeof now), 0) << x;
  }
}

}  // namespace
}  // namespace phys

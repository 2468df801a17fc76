#include "physics/float_trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace phys {
namespace {

// Distance in representable floats between two finite floats of the same sign.
int64_t ulps_apart(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, sizeof ia);
  std::memcpy(&ib, &b, sizeof ib);
  // Map the sign-magnitude order onto a plain integer line.
  const int64_t la = ia < 0 ? int64_t{INT32_MIN} - ia : ia;
  const int64_t lb = ib < 0 ? int64_t{INT32_MIN} - ib : ib;
  return la > lb ? la - lb : lb - la;
}

TEST(float_trig, exact_values_and_signed_zero) {
  struct Case {
    float x, sine, cosine;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f},
      {-0.0f, -0.0f, 1.0f},
      {1.5707963267948966f, 1.0f, -4.37113883e-08f},  // the float nearest pi/2 lies below it
      {3.14159265358979f, -8.74227766e-08f, -1.0f},   // the float nearest pi lies above it
  };
  for (const Case& c : cases) {
    float s, co;
    float_sin_cos(c.x, &s, &co);
    EXPECT_LE(ulps_apart(s, c.sine), 1) << c.x;
    EXPECT_LE(ulps_apart(co, c.cosine), 1) << c.x;
  }
  float s, co;
  float_sin_cos(-0.0f, &s, &co);
  EXPECT_TRUE(std::signbit(s)) << "sin(-0) is -0";
}

TEST(float_trig, within_one_ulp_of_the_double_result_over_ten_thousand_radians) {
  // Every 997th float from 1e-4 up to 1e4, both signs, against the C library's double sine and
  // cosine rounded to float (within a hair of the true value at these sizes).
  uint32_t from, to;
  const float lo = 1e-4f, hi = 1e4f;
  std::memcpy(&from, &lo, sizeof from);
  std::memcpy(&to, &hi, sizeof to);
  int64_t worst = 0;
  float worst_at = 0;
  for (uint32_t bits = from; bits < to; bits += 997) {
    for (float sign : {1.0f, -1.0f}) {
      float x;
      std::memcpy(&x, &bits, sizeof x);
      x *= sign;
      float s, c;
      float_sin_cos(x, &s, &c);
      const int64_t error = std::max(ulps_apart(s, static_cast<float>(std::sin(double{x}))),
                                     ulps_apart(c, static_cast<float>(std::cos(double{x}))));
      if (error > worst) {
        worst = error;
        worst_at = x;
      }
    }
  }
  EXPECT_LE(worst, 1) << "at " << worst_at;
}

TEST(float_trig, large_and_non_finite_arguments) {
  // Past a million radians the argument is reduced by an exact remainder of the double nearest
  // 2 pi: the result is still a point of the unit circle.
  for (float x : {1.0e6f, 1.5e6f, -3.0e7f, 1.0e30f, std::numeric_limits<float>::max()}) {
    float s, c;
    float_sin_cos(x, &s, &c);
    EXPECT_NEAR(double{s} * s + double{c} * c, 1.0, 1e-6) << x;
  }
  float s, c;
  float_sin_cos(1.0e6f, &s, &c);
  EXPECT_LE(ulps_apart(s, static_cast<float>(std::sin(1.0e6))), 1);
  for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    float_sin_cos(x, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << x;
  }
}

}  // namespace
}  // namespace phys

#include "physics/float_trig.h"

#include <cmath>
#include <cstdint>

namespace phys {
namespace {

// pi/2 in three parts: the first two have their low bits zero, so k times them is exact for the
// k that the short reduction allows, and the third carries the rest.
constexpr double k_pio2_1 = 1.57079632673412561417e+00;  // first 33 bits of pi/2
constexpr double k_pio2_2 = 6.07710050630396597660e-11;  // next 33 bits
constexpr double k_pio2_3 = 2.02226624879595063154e-21;  // the rest of pi/2
constexpr double k_two_over_pi = 6.36619772367581382433e-01;
// Past this |x| the quotient needs more bits than the exact products allow: |x| is first brought
// below 2 pi by an exact remainder.
constexpr double k_short_reduction_limit = 1.0e6;
constexpr double k_two_pi = 6.28318530717958647693e+00;

// Taylor series on [-pi/4, pi/4]; the first left-out terms are below 1e-19.
double sin_near_zero(double r) {
  const double r2 = r * r;
  double p = 1.0 / 355687428096000.0;  // 1/17!
  p = p * r2 - 1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  if (r == 0) return r;  // sin(-0) is -0, which the sum below would make +0
  return r + r * (r2 * p);
}

double cos_near_zero(double r) {
  const double r2 = r * r;
  double p = 1.0 / 6402373705728000.0;  // 1/18!
  p = p * r2 - 1.0 / 20922789888000.0;
  p = p * r2 + 1.0 / 87178291200.0;
  p = p * r2 - 1.0 / 479001600.0;
  p = p * r2 + 1.0 / 3628800.0;
  p = p * r2 - 1.0 / 40320.0;
  p = p * r2 + 1.0 / 720.0;
  p = p * r2 - 1.0 / 24.0;
  p = p * r2 + 0.5;
  return 1.0 - r2 * p;
}

}  // namespace

void float_sin_cos(float x, float* sine, float* cosine) {
  double a = x;
  if (!std::isfinite(a)) {
    *sine = *cosine = static_cast<float>(a - a);
    return;
  }
  // fmod is exact (its result is representable), so every C library gives the same bits.
  if (std::fabs(a) > k_short_reduction_limit) a = std::fmod(a, k_two_pi);
  const double t = a * k_two_over_pi;
  const int64_t k = static_cast<int64_t>(t >= 0 ? t + 0.5 : t - 0.5);
  const double kd = static_cast<double>(k);
  const double r = ((a - kd * k_pio2_1) - kd * k_pio2_2) - kd * k_pio2_3;
  const double s = sin_near_zero(r);
  const double c = cos_near_zero(r);
  switch (k & 3) {
    case 0:
      *sine = static_cast<float>(s);
      *cosine = static_cast<float>(c);
      break;
    case 1:
      *sine = static_cast<float>(c);
      *cosine = static_cast<float>(-s);
      break;
    case 2:
      *sine = static_cast<float>(-s);
      *cosine = static_cast<float>(-c);
      break;
    default:
      *sine = static_cast<float>(-c);
      *cosine = static_cast<float>(s);
      break;
  }
}

}  // namespace phys

// The wrapped C library functions: with --wrap=sinf the linker sends every call of sinf (in ODE
// and in our code) to __wrap_sinf.
extern "C" float __wrap_sinf(float x) {
  float s, c;
  phys::float_sin_cos(x, &s, &c);
  return s;
}

extern "C" float __wrap_cosf(float x) {
  float s, c;
  phys::float_sin_cos(x, &s, &c);
  return c;
}

extern "C" void __wrap_sincosf(float x, float* sine, float* cosine) {
  phys::float_sin_cos(x, sine, cosine);
}

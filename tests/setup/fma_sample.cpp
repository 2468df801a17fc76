// A program that holds a fused multiply-add on purpose, for the check that must find one.
#include <cstdio>
#include <immintrin.h>

int main(int argc, char**) {
  __m128 a = _mm_set_ss(static_cast<float>(argc));
  float result = _mm_cvtss_f32(_mm_fmadd_ss(a, a, a));
  std::printf("%f\n", result);
  return 0;
}

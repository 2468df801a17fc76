/* XXH3's code built with the flags of the rest of the plug-in, and the choice between it and the
 * AVX2 code. */
#define PHYS_XXH3_NAME phys_xxh3_baseline
#include "physics/xxh3_functions.inc"

#if defined(__i386__) || defined(__x86_64__)
#define PHYS_XXH3_HAS_AVX2_CODE 1
extern const phys_xxh3 phys_xxh3_avx2_code;
#endif

const phys_xxh3* phys_xxh3_avx2(void) {
#ifdef PHYS_XXH3_HAS_AVX2_CODE
  /* The processor's answer, which also covers whether the system saves the AVX registers. */
  static int known = 0, usable = 0;
  if (!known) {
    __builtin_cpu_init();
    usable = __builtin_cpu_supports("avx2");
    known = 1;
  }
  if (usable) return &phys_xxh3_avx2_code;
#endif
  return NULL;
}

const phys_xxh3* phys_xxh3_fastest(void) {
  const phys_xxh3* avx2 = phys_xxh3_avx2();
  return avx2 ? avx2 : &phys_xxh3_baseline;
}

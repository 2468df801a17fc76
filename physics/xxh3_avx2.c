/* XXH3's code for processors with AVX2: the one file compiled with -mavx2. Nothing here runs
 * unless phys_xxh3_avx2 found AVX2 on the processor. */
#define XXH_VECTOR 2 /* XXH_AVX2 */
#define PHYS_XXH3_NAME phys_xxh3_avx2_code
#include "physics/xxh3_functions.inc"

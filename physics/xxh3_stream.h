// XXH3's 64-bit hash over bytes handed over in pieces, from two builds of XXH3's code: the
// build's own (SSE2 on x86), which every processor the plug-in runs on can run, and one for
// processors with AVX2, which hashes about twice as fast. XXH3 defines its hash apart from the
// code that computes it, so both give the same hash for the same bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One build's functions. `state` is an XXH3_state_t of xxhash.h (aligned as it says).
typedef struct phys_xxh3 {
  void (*reset)(void* state);
  void (*update)(void* state, const void* data, size_t size);
  uint64_t (*digest)(const void* state);
} phys_xxh3;

// The build's own code.
extern const phys_xxh3 phys_xxh3_baseline;

// The AVX2 code, or null where the processor lacks AVX2 (or the build is not for x86).
const phys_xxh3* phys_xxh3_avx2(void);

// The fastest code the processor can run.
const phys_xxh3* phys_xxh3_fastest(void);

#ifdef __cplusplus
}
#endif

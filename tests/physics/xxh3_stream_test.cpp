#include "physics/xxh3_stream.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace phys {
namespace {

// Both builds of XXH3 must give XXH3's one-call hash of the same bytes, whatever pieces they come
// in: lengths around XXH3's internal buffer (256 bytes) and stripe block (1024 bytes), pieces
// shorter and longer than both, as the world digest hands over.
TEST(xxh3_stream, both_builds_give_the_one_call_hash_whatever_the_pieces) {
  std::vector<const phys_xxh3*> builds = {&phys_xxh3_baseline};
  if (const phys_xxh3* avx2 = phys_xxh3_avx2()) builds.push_back(avx2);
  EXPECT_EQ(phys_xxh3_fastest(), builds.back());
  std::mt19937 random(7);
  std::vector<unsigned char> bytes(70000);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
  const size_t lengths[] = {0, 1, 16, 128, 240, 241, 255, 256, 1023, 1024, 1025, 8191, 70000};
  const size_t pieces[] = {1, 7, 64, 255, 1000, 8192, 70000};
  for (const phys_xxh3* build : builds) {
    for (size_t length : lengths) {
      for (size_t piece : pieces) {
        alignas(64) XXH3_state_t state;
        build->reset(&state);
        for (size_t at = 0; at < length; at += piece) {
          build->update(&state, bytes.data() + at, std::min(piece, length - at));
        }
        EXPECT_EQ(build->digest(&state), XXH3_64bits(bytes.data(), length))
            << "length " << length << ", pieces of " << piece
            << (build == &phys_xxh3_baseline ? ", baseline" : ", AVX2");
      }
    }
  }
}

}  // namespace
}  // namespace phys

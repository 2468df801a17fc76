// Compares the plug-in's number printing with the C library's for every 32-bit pattern: "%f" of
// every finite float, "%d" and "%u" of every 32-bit integer. Runs on every core; prints each
// mismatch and a summary, exits 1 on any mismatch.
//   print_check [reals|ints]   (both when no argument is given)
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "text/number_text.h"

namespace {

using phys::k_real_text_max;

constexpr uint64_t k_patterns = uint64_t(1) << 32;
constexpr uint64_t k_chunk = uint64_t(1) << 20;

// Number of mismatches of one bit pattern, printing each.
using PatternCheck = uint64_t (*)(uint32_t bits);

uint64_t report(const char* kind, uint32_t bits, const char* ours, const char* theirs) {
  std::printf("%s 0x%08x: ours \"%s\", C library \"%s\"\n", kind, bits, ours, theirs);
  return 1;
}

uint64_t check_real(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  if (!std::isfinite(value)) return 0;
  char ours[k_real_text_max + 1], theirs[k_real_text_max + 1];
  ours[phys::print_real(value, ours)] = '\0';
  std::snprintf(theirs, sizeof theirs, "%f", static_cast<double>(value));
  return std::strcmp(ours, theirs) == 0 ? 0 : report("%f", bits, ours, theirs);
}

uint64_t check_ints(uint32_t bits) {
  char ours[12], theirs[12];
  uint64_t mismatches = 0;
  ours[phys::print_uint(bits, ours)] = '\0';
  std::snprintf(theirs, sizeof theirs, "%u", bits);
  if (std::strcmp(ours, theirs) != 0) mismatches += report("%u", bits, ours, theirs);
  ours[phys::print_int(static_cast<int32_t>(bits), ours)] = '\0';
  std::snprintf(theirs, sizeof theirs, "%d", static_cast<int32_t>(bits));
  if (std::strcmp(ours, theirs) != 0) mismatches += report("%d", bits, ours, theirs);
  return mismatches;
}

// Every pattern through the check, chunk by chunk on every core.
uint64_t check_all(const char* name, PatternCheck check) {
  auto start = std::chrono::steady_clock::now();
  std::atomic<uint64_t> next{0}, mismatches{0};
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (uint64_t first; (first = next.fetch_add(k_chunk)) < k_patterns;) {
        uint64_t found = 0;
        for (uint64_t bits = first; bits < first + k_chunk; ++bits) {
          found += check(static_cast<uint32_t>(bits));
        }
        mismatches += found;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %llu mismatches over 2^32 patterns, %u threads, %.0f s\n", name,
              static_cast<unsigned long long>(mismatches.load()), threads, seconds);
  return mismatches.load();
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view which = argc > 1 ? argv[1] : "";
  uint64_t mismatches = 0;
  if (which.empty() || which == "reals") mismatches += check_all("reals (%f)", check_real);
  if (which.empty() || which == "ints") mismatches += check_all("ints (%d, %u)", check_ints);
  return mismatches == 0 ? 0 : 1;
}

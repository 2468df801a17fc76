// Updates of a benchmark scene with the heap's peak growth during each: the timing loop and the
// updates that let a scene come to rest before it.
#pragma once

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "bench/peak_memory.h"

namespace phys {

// One "update 0.02"; `peak` becomes the heap's growth during it in MB when that is larger.
inline std::string update(BenchSession& scene, double* peak) {
  mark_heap();
  std::string reply = scene.run("update 0.02");
  double growth = static_cast<double>(peak_growth()) / (1024.0 * 1024.0);
  if (growth > *peak) *peak = growth;
  return reply;
}

// The updates that let a scene come to rest before the timing; the first reply that is not "ok",
// or an empty text.
inline std::string settle(BenchSession& scene, int updates, double* peak) {
  for (int i = 0; i < updates; ++i) {
    std::string reply = update(scene, peak);
    if (reply != "ok") return reply;
  }
  return {};
}

// Times "update 0.02" of the scene. The counter peak_MB is the heap's highest growth during any
// update of the scene, those before the timing (`peak`) included; slowest_ms is the slowest
// update timed. An update that does not reply
// "ok" ends the benchmark with its reply, and so does a failure while the scene came to rest.
inline void time_updates(benchmark::State& state, BenchSession& scene, double peak = 0,
                         const std::string& failure = {}) {
  if (!failure.empty()) {
    state.SkipWithError(("an update before the timing replied " + failure).c_str());
    return;
  }
  double slowest = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::string reply = update(scene, &peak);
    double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (took > slowest) slowest = took;
    if (reply != "ok") {
      state.SkipWithError(("update replied " + reply).c_str());
      break;
    }
  }
  state.counters["peak_MB"] = peak;
  state.counters["slowest_ms"] = slowest;
}

}  // namespace phys

// Two pieces of work timed in turn within one benchmark run, so that a shared machine's load falls
// on both alike: the goal benchmarks report ours, the reference and their ratio from one run.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace phys {

// The CPU time of this thread, which leaves out the time the thread waits for a core (a system
// call of about a microsecond: for long pieces of work only).
inline double thread_seconds() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Per benchmark iteration, `batch` runs of `ours` and then `batch` runs of `reference` (the order
// swapped every other iteration), each batch after its `prepare` (not timed). Reports the medians
// per run in nanoseconds as the counters "ours" and "reference", their quotient as "ratio", and
// the goal text as the label, which scripts/bench prints. Batches are timed by the steady clock
// (some 30 ns a reading), so that a batch of one short call is not swamped by the clock; the
// medians leave out batches that lost their core to another process.
template <typename Ours, typename Reference, typename Prepare>
void run_interleaved(benchmark::State& state, int batch, const std::string& goal, Ours&& ours,
                     Reference&& reference, Prepare&& prepare) {
  std::vector<double> ours_ns, reference_ns;
  bool ours_first = true;
  auto time_batch = [&](auto& work, std::vector<double>& out) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) work();
    std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    out.push_back(elapsed.count() / batch);
  };
  for (auto _ : state) {
    if (ours_first) {
      time_batch(ours, ours_ns);
      time_batch(reference, reference_ns);
    } else {
      time_batch(reference, reference_ns);
      time_batch(ours, ours_ns);
    }
    ours_first = !ours_first;
  }
  double o = median(ours_ns), r = median(reference_ns);
  state.counters["ours"] = o;
  state.counters["reference"] = r;
  state.counters["ratio"] = r > 0 ? o / r : 0;
  state.SetLabel(goal);
}

template <typename Ours, typename Reference>
void run_interleaved(benchmark::State& state, int batch, const std::string& goal, Ours&& ours,
                     Reference&& reference) {
  run_interleaved(state, batch, goal, ours, reference, [] {});
}

}  // namespace phys

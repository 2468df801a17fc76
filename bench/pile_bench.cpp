// 800 unit boxes created in one spot: every pair of them touches, and the step makes contacts up to
// its budgets (docs/RELIABILITY.md), where an unbounded step would make up to 8 joints for each of
// the 319,600 pairs. One "update" of the pile.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/bench_session.h"

namespace phys {
namespace {

constexpr int k_pile_bodies = 800;

// The pile's first step: the one in which every pair still touches (the step pushes them apart).
// Each iteration builds the pile afresh, untimed.
void update_of_800_bodies_in_one_spot(benchmark::State& state) {
  size_t pairs = 0, contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<BenchSession>();
    for (int id = 1; id <= k_pile_bodies; ++id) {
      session->run("create_body " + std::to_string(id));
      session->run("set_shape_box " + std::to_string(id) + " 1 1 1");
    }
    state.ResumeTiming();
    session->run("update 0.02");
    state.PauseTiming();
    pairs = parts_of(session->session->ctx).step_budget.pairs.used;
    contacts = parts_of(session->session->ctx).step_budget.contacts.used;
    session.reset();
    state.ResumeTiming();
  }
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["contacts"] = static_cast<double>(contacts);
}
BENCHMARK(update_of_800_bodies_in_one_spot)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace phys

// The cost of the command path: a host string through the hooked function to its reply.
#include <benchmark/benchmark.h>

#include "bench/bench_session.h"
#include "command/dispatch.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

void update_on_an_empty_world(benchmark::State& state) {
  BenchSession bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.session->call("phys: update 0.02"));
}
BENCHMARK(update_on_an_empty_world);

void unknown_command(benchmark::State& state) {
  BenchSession bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.session->call("phys: no_such_command 1 2 3"));
}
BENCHMARK(unknown_command);

// The plug-in's own share: dispatch and reply conversion, without the host's string handling.
void dispatch_only(benchmark::State& state, const char* text) {
  BenchSession bench;
  for (auto _ : state) benchmark::DoNotOptimize(dispatch_command(bench.session->ctx, text));
}
BENCHMARK_CAPTURE(dispatch_only, update, "update 0.02");
BENCHMARK_CAPTURE(dispatch_only, unknown, "no_such_command 1 2 3");
BENCHMARK_CAPTURE(dispatch_only, last_table_name, "get_lc_n");
BENCHMARK_CAPTURE(dispatch_only, short_unknown, "zzz");

void text_for_the_host(benchmark::State& state) {
  BenchSession bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.session->call("some other host text"));
}
BENCHMARK(text_for_the_host);

}  // namespace
}  // namespace phys

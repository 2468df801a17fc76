// What a match's journal costs: "update" of 1000 boxes and a cheap command, with the journal
// written to a file against the same without it, in turn within one run. One session serves both
// (the hooks serve one plug-in instance): its host operations are switched between the journal's
// and the game's own before each piece of work.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/box_scenes.h"
#include "bench/interleaved.h"
#include "entry/journal.h"
#include "host/host_tap.h"

namespace phys {
namespace {

// A journal of the session in a file of the temporary folder, switched on and off by batch.
class BenchJournal {
 public:
  explicit BenchJournal(PluginSession& session)
      : host_(context_host(session.ctx)),
        plain_(context_host(session.ctx)),
        path_(std::filesystem::temp_directory_path() / "phys_journal_bench.journal") {
    start_journal(host_, path_.string().c_str(), k_journal_default_limit);
    journaled_ = host_;
    tap_ = g_host_memory_tap;
  }
  ~BenchJournal() {
    on();
    end_journal();
    host_ = plain_;
    std::filesystem::remove(path_);
  }
  void on() {
    host_ = journaled_;
    set_host_memory_tap(tap_);
  }
  void off() {
    host_ = plain_;
    set_host_memory_tap(nullptr);
  }

 private:
  HostApi& host_;
  HostApi plain_, journaled_;
  const HostMemoryTap* tap_ = nullptr;
  std::filesystem::path path_;
};

// 100 steps of 1000 boxes falling, landing and resting, each step journaled or not in turn.
void goal_journal_update(benchmark::State& state) {
  CommandBoxScene scene(BoxDrop{1000, 0});
  BenchJournal journal(*scene.session);
  run_interleaved(
      state, 1, "ratio<=1.05",
      [&] {
        journal.on();
        scene.step();
      },
      [&] {
        journal.off();
        scene.step();
      },
      [] {});
}
BENCHMARK(goal_journal_update)->Iterations(100)->Unit(benchmark::kMillisecond);

// "get_position 1" as a host string through the whole host path, journaled and not: the goal is
// on the difference, at most 300 ns a command.
void goal_journal_command(benchmark::State& state) {
  BenchSession scene;
  scene.run("create_body 1");
  scene.run("set_shape_box 1 1 1 1");
  BenchJournal journal(*scene.session);
  size_t strings = scene.session->game.string_count();
  // Both sides switch before every call, so that the switch costs them alike.
  run_interleaved(
      state, 256, "ours-reference<=300ns",
      [&] {
        journal.on();
        benchmark::DoNotOptimize(scene.session->call("phys: get_position 1"));
      },
      [&] {
        journal.off();
        benchmark::DoNotOptimize(scene.session->call("phys: get_position 1"));
      },
      [&] { scene.session->game.collect_strings(strings); });
  state.counters["difference"] = state.counters["ours"] - state.counters["reference"];
}
BENCHMARK(goal_journal_command)->MinTime(1.0);

}  // namespace
}  // namespace phys

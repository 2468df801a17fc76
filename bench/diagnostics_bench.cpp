// What the plug-in's diagnostic lines cost where the game's go: a ray test, which prints its hit,
// with the lines written to a file through standard output (the real descriptor the game's
// output goes to, flushed once per command) against the same test with the lines dropped.
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/interleaved.h"
#include "bench/resting_bodies.h"
#include "text/diagnostics.h"

namespace phys {
namespace {

// Standard output pointed at a file for as long as it lives.
class StdoutToFile {
 public:
  StdoutToFile() : path_(std::filesystem::temp_directory_path() / "phys_diagnostics_bench.txt") {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    close(file);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::filesystem::remove(path_);
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

void drop(void*, std::string_view) {}

// The ray of RestingBodies over 1000 boxes, 16 tests a batch.
void goal_ray_test_diagnostics_to_file(benchmark::State& state) {
  RestingBodies scene(1000);
  StdoutToFile to_file;
  run_interleaved(
      state, 16, "ratio<=1.3",
      [&] {
        set_diagnostic_target({nullptr, nullptr});
        benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1"));
      },
      [&] {
        set_diagnostic_target({drop, nullptr});
        benchmark::DoNotOptimize(scene.session->call("phys: test_ray_against_world 1"));
      },
      [] {});
  set_diagnostic_target({drop, nullptr});
}
BENCHMARK(goal_ray_test_diagnostics_to_file)->MinTime(1.0);

}  // namespace
}  // namespace phys

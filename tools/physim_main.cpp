// physim: runs a script of host strings through the plug-in against the simulated game.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/physim_game.h"
#include "tools/runner_main.h"

namespace {

// One string, joined by the compiler from the adjacent literals. It is handed to the shared runner
// as part of the program's description and is not built from the option table in main, so the two
// are kept in step by hand.
constexpr const char* k_usage =
    "usage: physim [--diagnostics=stdout|stderr|off] [--frames DIR] [--trace FILE.csv]\n"
    "              [--behind FRONT] [--hostile-float] [--digest FILE] [SCRIPT]\n"
    "\n"
    "Runs SCRIPT through the physics plug-in against a simulated game and prints each result on\n"
    "its own line. Without SCRIPT it reads standard input; on a terminal every line runs as soon\n"
    "as it is typed. A summary (commands, updates, simulated and wall time) ends the run on\n"
    "standard error.\n"
    "\n"
    "  --diagnostics=WHERE  the plug-in's diagnostic lines go to stdout (default), stderr or off\n"
    "  --frames DIR         writes a picture of the world after every update: DIR/frame_0001.svg...\n"
    "  --trace FILE.csv     writes every body's position, velocity and orientation per update\n"
    "  --behind FRONT       runs the script FRONT first in the same session, printing nothing\n"
    "  --digest FILE        writes \"N DIGEST\" after the N-th update: the world's digest, to diff\n"
    "  --hostile-float      calls the plug-in with flush-to-zero, denormals-are-zero and rounding\n"
    "                       toward zero set, and fails when it does not give that state back\n"
    "\n"
    "Examples:\n"
    "  physim examples/falling_boxes.phys\n"
    "  physim --frames out/boxes examples/falling_boxes.phys   then open out/boxes/frame_0050.svg\n"
    "  physim --trace out/chain.csv --diagnostics=off examples/chain.phys\n"
    "  echo 'phys: ver' | physim\n"
    "  physim                      then type: phys: init, phys: create_body 1, phys: update 0.02\n"
    "\n"
    "In a script, @snapshot FILE writes one picture. docs/physim.md describes the script format,\n"
    "docs/commands.md every command.\n";

}  // namespace

// Parses nothing itself: it describes the program to the shared runner, which gets the arguments,
// and returns the runner's result as the exit status.
int main(int argc, char** argv) {
  phys::PhysimRecording recording;
  // The recording options are physim's own; the rest are the shared command line's.
  auto into = [](std::string* field) {
    // Captures the pointer by value, since the parameter `field` is gone once `into` returns. The
    // string it points to belongs to `recording` and must still exist when the handler runs. A
    // second call replaces the earlier value.
    return [field](std::string_view value) {
      *field = std::string(value);
      return true;
    };
  };
  // Entries marked true take a value, which their handler stores.
  phys::RunnerProgram program{
      "physim",
      k_usage,
      {
          {"--frames", true, into(&recording.frames_directory)},
          {"--trace", true, into(&recording.trace_file)},
          {"--html", true, into(&recording.html_file)},
      },
      [&](phys::ScriptOutput& output, std::string* error) -> std::unique_ptr<phys::ScriptGame> {
        // Called by the runner with its own output, to which the game keeps a reference. On
        // failure the pointer is null and `error` holds the reason.
        return phys::PhysimGame::make(output, recording, error);
      },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
  };
  // `recording` and `program` are locals of main, so they stay alive for the whole run, as the
  // captured references require.
  return phys::run_runner_main(argc, argv, program);
}

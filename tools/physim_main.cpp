// physim: runs a script of host strings through the plug-in against the simulated game.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/physim_game.h"
#include "tools/runner_main.h"

namespace {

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

// Takes "--NAME VALUE" or "--NAME=VALUE" at argv[i]; false when argv[i] is not that option.
bool take_valued(std::string_view name, int argc, char** argv, int& i, std::string* value,
                 bool* missing) {
  std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 >= argc) {
      *missing = true;
      return true;
    }
    *value = argv[++i];
  } else if (arg.substr(0, name.size()) == name && arg.size() > name.size() &&
             arg[name.size()] == '=') {
    *value = std::string(arg.substr(name.size() + 1));
  } else {
    return false;
  }
  *missing = value->empty();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  phys::PhysimRecording recording;
  // The recording options are physim's own; the rest go to the shared command line.
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    bool missing = false;
    if (take_valued("--frames", argc, argv, i, &recording.frames_directory, &missing) ||
        take_valued("--trace", argc, argv, i, &recording.trace_file, &missing)) {
      if (missing) {
        std::fprintf(stderr, "physim: %s needs a value\n%s", argv[i], k_usage);
        return 2;
      }
      continue;
    }
    if (std::string_view(argv[i]) == "--hostile-float") {
      recording.hostile_float = true;
      continue;
    }
    rest.push_back(argv[i]);
  }
  phys::RunnerProgram program{
      "physim",
      k_usage,
      nullptr,
      [&](phys::ScriptOutput& output, std::string* error) -> std::unique_ptr<phys::ScriptGame> {
        return phys::PhysimGame::make(output, recording, error);
      },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
  };
  return phys::run_runner_main(static_cast<int>(rest.size()), rest.data(), program);
}

// physim: runs a script of host strings through the plug-in against the simulated game.
#include <cstdio>

#include "tools/runner_main.h"
#include "tools/session_game.h"

int main(int argc, char** argv) {
  phys::RunnerProgram program{
      "physim",
      "usage: physim [--diagnostics=stdout|stderr|off] [SCRIPT]\n"
      "Runs SCRIPT (standard input without one) through the physics plug-in against a simulated\n"
      "game and prints each result on its own line. See docs/physim.md for the script format.\n",
      nullptr,
      [](phys::ScriptOutput& output, std::string*) -> std::unique_ptr<phys::ScriptGame> {
        return std::make_unique<phys::SessionGame>(output);
      },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
  };
  return phys::run_runner_main(argc, argv, program);
}

// The command line shared by the script runners: physim against the simulated game in its own
// process, and the Windows host program against Game.dll with the plug-in DLL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tools/script_game.h"

namespace phys {

// What tells one runner from the other.
struct RunnerProgram {
  const char* name;   // in messages: "NAME: ..."
  const char* usage;  // printed for --help and after a wrong option
  // Takes an option that is not a shared one; false when it is unknown.
  std::function<bool(std::string_view option)> take_option;
  // Makes the game; on failure returns null with the reason in `error`.
  std::function<std::unique_ptr<ScriptGame>(ScriptOutput& output, std::string* error)> make_game;
  // Receives every output text of the run.
  std::function<void(std::string_view text)> write;
};

// Reads --diagnostics=stdout|stderr|off and the script (standard input without one), runs it and
// returns the exit status: 0, 1 for a script fault ("NAME: FILE:LINE: message" on standard
// error) or a game that cannot be made, 2 for a wrong option.
int run_runner_main(int argc, char** argv, const RunnerProgram& program);

}  // namespace phys

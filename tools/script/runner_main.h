// The command line shared by the script runners: physim against the simulated game in its own
// process, and the Windows host program against Game.dll with the plug-in DLL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script/script_game.h"

namespace phys {

// An option of one runner: "--NAME", or with a value "--NAME VALUE" and "--NAME=VALUE".
struct RunnerOption {
  const char* name;
  bool takes_value;
  // Takes the option (its value, or empty); false when the value is not one it accepts.
  std::function<bool(std::string_view value)> take;
};

// What tells one runner from the other.
struct RunnerProgram {
  const char* name;   // in messages: "NAME: ..."
  const char* usage;  // printed for --help
  // The options that are not shared ones.
  std::vector<RunnerOption> options;
  // Makes the game; on failure returns null with the reason in `error`.
  std::function<std::unique_ptr<ScriptGame>(ScriptOutput& output, std::string* error)> make_game;
  // Receives every output text of the run.
  std::function<void(std::string_view text)> write;
};

// Reads the shared options (--diagnostics=stdout|stderr|off, --strict, --echo, --help, --version,
// "--" before a script named like an option) and the script ("-" or none for standard input),
// runs it and returns the exit status: 0; 1 for a script fault ("NAME: FILE:LINE: message" on
// standard error), a script that cannot be read, a game that cannot be made, or under --strict a
// refused command or a warning; 2 for a wrong command line (one line, with the hint to --help).
int run_runner_main(int argc, char** argv, const RunnerProgram& program);

}  // namespace phys

// physim: runs a script of host strings through the plug-in against the simulated game.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/script_runner.h"
#include "tools/session_game.h"

namespace {

constexpr const char* k_usage =
    "usage: physim [--diagnostics=stdout|stderr|off] [SCRIPT]\n"
    "Runs SCRIPT (standard input without one) through the physics plug-in against a simulated\n"
    "game and prints each result on its own line. See docs/physim.md for the script format.\n";

void write_stdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
  phys::DiagnosticsTo diagnostics = phys::DiagnosticsTo::stdout_stream;
  const char* script = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(k_usage, stdout);
      return 0;
    } else if (arg == "--diagnostics=stdout") {
      diagnostics = phys::DiagnosticsTo::stdout_stream;
    } else if (arg == "--diagnostics=stderr") {
      diagnostics = phys::DiagnosticsTo::stderr_stream;
    } else if (arg == "--diagnostics=off") {
      diagnostics = phys::DiagnosticsTo::off;
    } else if (!script && (arg.empty() || arg[0] != '-')) {
      script = argv[i];
    } else {
      std::fprintf(stderr, "physim: unknown option '%s'\n%s", argv[i], k_usage);
      return 2;
    }
  }
  std::string text;
  std::string name = script ? script : "<stdin>";
  if (script) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "physim: cannot open %s\n", script);
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  try {
    phys::ScriptOutput output(diagnostics, write_stdout);
    phys::SessionGame game(output);
    phys::ScriptRunner runner(game, output);
    runner.run_script(text, name);
  } catch (const phys::ScriptError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "physim: %s\n", error.message.c_str());
    return 1;
  }
  return 0;
}

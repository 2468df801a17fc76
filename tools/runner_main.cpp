#include "tools/runner_main.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tools/script_runner.h"

namespace phys {

int run_runner_main(int argc, char** argv, const RunnerProgram& program) {
  DiagnosticsTo diagnostics = DiagnosticsTo::stdout_stream;
  const char* script = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(program.usage, stdout);
      return 0;
    } else if (arg == "--diagnostics=stdout") {
      diagnostics = DiagnosticsTo::stdout_stream;
    } else if (arg == "--diagnostics=stderr") {
      diagnostics = DiagnosticsTo::stderr_stream;
    } else if (arg == "--diagnostics=off") {
      diagnostics = DiagnosticsTo::off;
    } else if (!script && (arg.empty() || arg[0] != '-')) {
      script = argv[i];
    } else if (!program.take_option || !program.take_option(arg)) {
      std::fprintf(stderr, "%s: unknown option '%s'\n%s", program.name, argv[i], program.usage);
      return 2;
    }
  }
  std::string text;
  std::string name = script ? script : "<stdin>";
  if (script) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot open %s\n", program.name, script);
      return 1;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  try {
    ScriptOutput output(diagnostics, program.write);
    std::string error;
    std::unique_ptr<ScriptGame> game = program.make_game(output, &error);
    if (!game) {
      std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
      return 1;
    }
    ScriptRunner runner(*game, output);
    runner.run_script(text, name);
  } catch (const ScriptError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program.name, error.message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace phys

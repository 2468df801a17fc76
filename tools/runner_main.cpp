/*
 * Plays a script file, piped input or typed lines against a game that the caller's RunnerProgram
 * makes, and turns the outcome into an exit status. Options are read first, then the input, and
 * only then is the game made, so a wrong option or a file that cannot be opened ends the run
 * before anything is played. A ScriptError thrown while playing is caught at the end and gives
 * status 1. Prompts, error messages and the closing summary go to standard error, apart from the
 * run's own output.
 */
#include "tools/runner_main.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

#include "text/number_text.h"
#include "tools/script_runner.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace phys {
namespace {

bool stdin_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(fileno(stdin)) != 0;
#endif
}

// One line of standard input without its line end, after a prompt on standard error.
bool prompt_line(std::string& line) {
  std::fputs("> ", stderr);
  std::fflush(stderr);
  // At the end of input the cursor still stands behind the prompt, so a line end is written before
  // reporting that no line came.
  if (!std::getline(std::cin, line)) {
    std::fputs("\n", stderr);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// "NAME: 12 commands, 5 updates, 0.100000 s simulated, 0.004 s wall" on standard error, after
// everything the run printed.
void print_summary(const char* name, const ScriptRunner& runner, double wall_seconds) {
  // Standard output is buffered separately; flushing it first keeps the summary behind the run's
  // output when both go to the same place.
  std::fflush(stdout);
  char simulated[k_real_text_max + 1];
  // The return value of print_real is used as the text's length, to place the terminator that "%s"
  // needs; the extra byte in the buffer is for it.
  simulated[print_real(runner.simulated_seconds, simulated)] = '\0';
  std::fprintf(stderr, "%s: %llu commands, %llu updates, %s s simulated, %.3f s wall\n", name,
               static_cast<unsigned long long>(runner.commands_run),
               static_cast<unsigned long long>(runner.updates_run), simulated, wall_seconds);
}

// The whole text of a script file; false when it cannot be opened.
bool read_script_file(const char* file, std::string* text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

int run_runner_main(int argc, char** argv, const RunnerProgram& program) {
  DiagnosticsTo diagnostics = DiagnosticsTo::stdout_stream;
  const char* script = nullptr;
  const char* behind = nullptr;
  const char* digest_file = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(program.usage, stdout);
      return 0;
    } else if (arg == "--behind" && i + 1 < argc) {
      behind = argv[++i];
    } else if (arg == "--digest" && i + 1 < argc) {
      digest_file = argv[++i];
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
  // Without a script on a terminal, every line runs as soon as it is typed.
  bool interactive = !script && stdin_is_terminal();
  std::string behind_text;
  for (const char* file : {behind, script}) {
    // The pointers are compared, not the names, so giving the same file for both still fills both
    // texts.
    if (file && !read_script_file(file, file == behind ? &behind_text : &text)) {
      std::fprintf(stderr, "%s: cannot open %s\n", program.name, file);
      return 1;
    }
  }
  if (!script && !interactive) {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  try {
    ScriptOutput output(diagnostics, program.write);
    std::string error;
    // The game is handed a reference to `output`, which is declared first and so is destroyed
    // after it.
    std::unique_ptr<ScriptGame> game = program.make_game(output, &error);
    if (!game) {
      std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
      return 1;
    }
    if (behind) {
      // A scene played first in the same session, unseen: what follows must answer as if it had
      // not been there.
      ScriptRunner front(*game, output);
      output.muted = true;
      front.run_script(behind_text, behind);
      output.muted = false;
    }
    ScriptRunner runner(*game, output);
    std::ofstream digests;
    // Opened only after the front scene has run, which therefore leaves no digests in the file.
    if (digest_file) {
      digests.open(digest_file, std::ios::binary);
      if (!digests) {
        std::fprintf(stderr, "%s: cannot write %s\n", program.name, digest_file);
        return 1;
      }
      runner.digests = &digests;
    }
    // The clock starts here, so making the game and playing the front scene do not count as wall
    // time.
    auto started = std::chrono::steady_clock::now();
    if (interactive) {
      std::fprintf(stderr,
                   "%s: type host strings (phys: ver, phys: init, ...) and @directives, one a "
                   "line; Ctrl-D ends\n",
                   program.name);
      runner.run_interactive(prompt_line, [&](const std::string& message) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program.name, message.c_str());
      });
    } else {
      runner.run_script(text, name);
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    print_summary(program.name, runner, wall.count());
    // Asked after the summary, so a run that played to its end but left faults prints its counts
    // and still returns 1.
    if (std::string faults = game->faults(); !faults.empty()) {
      std::fprintf(stderr, "%s: %s", program.name, faults.c_str());
      return 1;
    }
  } catch (const ScriptError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program.name, error.message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace phys

#include "tools/script/runner_main.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include "protocol/reply_words.h"
#include "text/number_text.h"
#include "tools/script/file_text.h"
#include "tools/script/lua_scene.h"
#include "tools/script/script_runner.h"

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
  std::fflush(stdout);
  char simulated[k_real_text_max + 1];
  simulated[print_real(runner.simulated_seconds, simulated)] = '\0';
  std::fprintf(stderr, "%s: %llu commands, %llu updates, %s s simulated, %.3f s wall\n", name,
               static_cast<unsigned long long>(runner.commands_run),
               static_cast<unsigned long long>(runner.updates_run), simulated, wall_seconds);
}

// Runs a script's text: a Lua scene when its name ends in ".lua", else lines of the script format.
// A Lua scene goes into `scenes`, which keep its functions that the game may still call (callback
// handles, the terrain) alive until the run ends.
void run_text(ScriptRunner& runner, ScriptGame& game, ScriptOutput& output,
              std::vector<std::unique_ptr<LuaScene>>& scenes, std::string_view text,
              const std::string& name) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
    scenes.push_back(std::make_unique<LuaScene>(runner, game, output));
    scenes.back()->run(text, name);
  } else {
    runner.run_script(text, name);
  }
}

// A wrong command line: one line and the hint to --help, exit status 2.
int usage_error(const RunnerProgram& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program.name, message.c_str(),
               program.name);
  return 2;
}

}  // namespace

int run_runner_main(int argc, char** argv, const RunnerProgram& program) {
  DiagnosticsTo diagnostics = DiagnosticsTo::stdout_stream;
  bool strict = false, echo = false, help = false, version = false;
  std::string behind, digest_file, replay_file;
  std::vector<RunnerOption> options = {
      {"--diagnostics", true,
       [&](std::string_view where) {
         if (where == "stdout")
           diagnostics = DiagnosticsTo::stdout_stream;
         else if (where == "stderr")
           diagnostics = DiagnosticsTo::stderr_stream;
         else if (where == "off")
           diagnostics = DiagnosticsTo::off;
         else
           return false;
         return true;
       }},
      {"--strict", false, [&](std::string_view) { return strict = true; }},
      {"--behind", true,
       [&](std::string_view file) {
         behind = std::string(file);
         return true;
       }},
      {"--digest", true,
       [&](std::string_view file) {
         digest_file = std::string(file);
         return true;
       }},
      {"--replay", true,
       [&](std::string_view file) {
         replay_file = std::string(file);
         return true;
       }},
      {"--echo", false, [&](std::string_view) { return echo = true; }},
      {"--help", false, [&](std::string_view) { return help = true; }},
      {"-h", false, [&](std::string_view) { return help = true; }},
      {"--version", false, [&](std::string_view) { return version = true; }},
  };
  options.insert(options.end(), program.options.begin(), program.options.end());
  const char* script = nullptr;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      if (script)
        return usage_error(program, "one script at most, not also '" + std::string(arg) + "'");
      script = argv[i];
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    const RunnerOption* option = nullptr;
    std::string_view value;
    for (const RunnerOption& candidate : options) {
      std::string_view name = candidate.name;
      if (arg == name) {
        option = &candidate;
        if (candidate.takes_value) {
          if (i + 1 >= argc) return usage_error(program, std::string(name) + " needs a value");
          value = argv[++i];
        }
      } else if (candidate.takes_value && arg.substr(0, name.size()) == name &&
                 arg.size() > name.size() && arg[name.size()] == '=') {
        option = &candidate;
        value = arg.substr(name.size() + 1);
      }
      if (option) break;
    }
    if (!option) return usage_error(program, "unknown option '" + std::string(arg) + "'");
    if ((option->takes_value && value.empty()) || !option->take(value)) {
      return usage_error(program, "bad value '" + std::string(value) + "' for " + option->name);
    }
  }
  if (help) {
    std::fputs(program.usage, stdout);
    return 0;
  }
  if (version) {
    std::printf("%s for the physics plug-in %s\n", program.name, k_version);
    return 0;
  }
  if (!replay_file.empty() && script) {
    return usage_error(
        program, "--replay takes the place of a script, not also '" + std::string(script) + "'");
  }
  if (!replay_file.empty()) script = replay_file.c_str();
  if (script && std::string_view(script) == "-") script = nullptr;
  std::string text;
  std::string name = script ? script : "<stdin>";
  // Without a script on a terminal, every line runs as soon as it is typed.
  bool interactive = !script && stdin_is_terminal();
  std::string behind_text;
  const std::string script_file = script ? script : "";
  const std::pair<const std::string*, std::string*> reads[] = {{&behind, &behind_text},
                                                               {&script_file, &text}};
  for (const auto& [path, into] : reads) {
    const std::string& file = *path;
    if (file.empty()) continue;
    std::string reason = read_file_text(file, into);
    if (!reason.empty()) {
      std::fprintf(stderr, "%s: cannot open %s: %s\n", program.name, file.c_str(), reason.c_str());
      return 1;
    }
  }
  if (!script && !interactive) {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  uint64_t refusals = 0;
  ScriptOutput output(diagnostics, program.write);
  output.echo = echo;
  std::string error;
  std::unique_ptr<ScriptGame> game = program.make_game(output, &error);
  if (!game) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 1;
  }
  std::vector<std::unique_ptr<LuaScene>> scenes;
  try {
    if (!behind.empty()) {
      // A scene played first in the same session, unseen: what follows must answer as if it had
      // not been there.
      ScriptRunner front(*game, output);
      front.notice = [](std::string_view) {};
      output.muted = output.behind = true;
      run_text(front, *game, output, scenes, behind_text, behind);
      // Its runner goes now: what the game still calls of it does nothing.
      for (auto& scene : scenes) scene->end();
      output.muted = output.behind = false;
    }
    ScriptRunner runner(*game, output);
    // The scenes end with their runner, however the run ends: what the game calls of them later
    // (in finish) does nothing.
    struct EndScenes {
      std::vector<std::unique_ptr<LuaScene>>& scenes;
      ~EndScenes() {
        for (auto& scene : scenes) scene->end();
      }
    } end_scenes{scenes};
    runner.note = [&game](std::string_view line) { game->note(line); };
    std::ofstream digests;
    if (!digest_file.empty()) {
      digests.open(digest_file, std::ios::binary);
      if (!digests) {
        std::fprintf(stderr, "%s: cannot write %s\n", program.name, digest_file.c_str());
        return 1;
      }
      runner.digests = &digests;
    }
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
    } else if (!replay_file.empty()) {
      runner.run_replay(text, name);
    } else {
      run_text(runner, *game, output, scenes, text, name);
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    print_summary(program.name, runner, wall.count());
    refusals = runner.refusals + runner.warnings;
    if (std::string faults = game->faults(); !faults.empty()) {
      std::fprintf(stderr, "%s: %s", program.name, faults.c_str());
      game->finish(name);
      return 1;
    }
  } catch (const ScriptError& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program.name, fault.message.c_str());
    // What was recorded up to the fault is still written, to show how the run got there.
    game->finish(name);
    return 1;
  }
  error = game->finish(name);
  if (!error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.c_str());
    return 1;
  }
  return strict && refusals > 0 ? 1 : 0;
}

}  // namespace phys

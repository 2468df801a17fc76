// physim: runs a script of host strings through the plug-in against the simulated game.
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/physim/first_difference.h"
#include "tools/physim/physim_game.h"
#include "tools/script/file_text.h"
#include "tools/script/runner_main.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Shown as one text, since the compiler joins adjacent literals. Of the options named here,
// --frames, --trace, --html, --state and --hostile-float have handlers in main's table and
// --first-difference is taken by main itself; the others are left to run_runner_main. A change to
// that table needs a matching change here.
constexpr const char* k_usage =
    "usage: physim [OPTION...] [SCRIPT | -]\n"
    "\n"
    "Runs SCRIPT through the physics plug-in against a simulated game and prints each result on\n"
    "its own line. With - or without SCRIPT it reads standard input; on a terminal every line "
    "runs\n"
    "as soon as it is typed. A refused command (\"bad value\", \"no world\", ...) is named on\n"
    "standard error as FILE:LINE: COMMAND -> REPLY, a host string that the plug-in reads\n"
    "otherwise than it looks (\"phys:update\", a tab, a missing or an extra argument) as\n"
    "FILE:LINE: warning: ..., and a summary (commands, updates that stepped, simulated and wall\n"
    "time) ends the run there. A SCRIPT named *.lua is a Lua scene, which reads the replies and\n"
    "decides what to send (docs/physim.md, Lua scenes).\n"
    "\n"
    "  --diagnostics=WHERE  the plug-in's diagnostic lines go to stdout (default), stderr or off\n"
    "  --strict             exit 1 when a command was refused or warned about\n"
    "  --echo               begin every output line with the script line it comes from: \"LINE: "
    "\"\n"
    "  --html FILE.html     writes a page that plays the run: open it in a browser\n"
    "  --frames DIR         writes a picture of the world after every update: "
    "DIR/frame_0001.svg...\n"
    "  --trace FILE.csv     writes every body's position, velocity and orientation per update\n"
    "  --behind FRONT       runs the script FRONT first in the same session, printing nothing\n"
    "  --digest FILE        writes \"N DIGEST\" after the N-th update: the world's digest, to "
    "diff\n"
    "  --replay JOURNAL     replays the journal of a match (PHYS_JOURNAL, docs/in-the-game.md)\n"
    "                       instead of a script: stops at the first difference from it\n"
    "  --state FILE         writes \"update N\" and the world's whole state after the N-th "
    "update,\n"
    "                       one object a line, to diff\n"
    "  --first-difference A B\n"
    "                       names the first update and the objects at which two --state files\n"
    "                       (or two --digest files) differ; exit 1 when they do\n"
    "  --hostile-float      calls the plug-in with flush-to-zero, denormals-are-zero and rounding\n"
    "                       toward zero set, and fails when it does not give that state back\n"
    "  --version            prints the version of the plug-in\n"
    "  --help               prints this text\n"
    "  --                   ends the options (for a script whose name begins with -)\n"
    "\n"
    "Examples:\n"
    "  physim examples/falling_boxes.phys\n"
    "  physim examples/walker_bridge.lua\n"
    "  physim --html out/boxes.html examples/falling_boxes.phys   then open out/boxes.html\n"
    "  physim --strict --diagnostics=off my_scene.phys\n"
    "  physim --frames out/boxes examples/falling_boxes.phys   then open out/boxes/frame_0050.svg\n"
    "  physim --trace out/chain.csv --diagnostics=off examples/chain.phys\n"
    "  echo 'phys: ver' | physim\n"
    "  physim                      then type: phys: init, phys: create_body 1, phys: update 0.02\n"
    "\n"
    "Paths on the command line are taken from the current folder; files named inside a script\n"
    "(@include, @mesh, @terrain pgm) are found beside that script. docs/physim.md describes the\n"
    "script format, docs/commands.md every command.\n";

// physim --first-difference A B: 0 when the recordings are the same, 1 when they differ (what
// differs on standard output) or a file cannot be read, 2 for a wrong command line.
int first_difference_main(int argc, char** argv) {
  // argc counts the program name and the option too, so two files make 4. The caller has checked
  // only that argv[1] exists, which makes this the guard for argv[2] and argv[3] below.
  if (argc != 4) {
    std::fprintf(stderr,
                 "physim: --first-difference takes two files (physim --help lists the options)\n");
    return 2;
  }
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    // An empty reason means that the file was read. The loop maps i = 0 and 1 to argv[2] and
    // argv[3], and the first file that fails ends the run, so nothing is compared unless both were
    // read.
    std::string reason = phys::read_file_text(argv[2 + i], &texts[i]);
    if (!reason.empty()) {
      std::fprintf(stderr, "physim: cannot open %s: %s\n", argv[2 + i], reason.c_str());
      return 1;
    }
  }
  // A state file and a digest file have different lines, so comparing one with the other would
  // report a meaningless difference. Two files that are both not state recordings pass this test
  // and are compared as digests.
  if (phys::is_state_recording(texts[0]) != phys::is_state_recording(texts[1])) {
    std::fprintf(stderr, "physim: %s and %s are not both --state files or both --digest files\n",
                 argv[2], argv[3]);
    return 1;
  }
  std::string difference = phys::first_difference(texts[0], texts[1]);
  // The text goes out by its length and not as a format, so a percent sign in it does no harm. An
  // empty difference prints nothing and gives exit status 0.
  std::fwrite(difference.data(), 1, difference.size(), stdout);
  return difference.empty() ? 0 : 1;
}

}  // namespace

// Chooses between two modes: comparing two recordings, which needs no game, and running a script,
// for which the shared runner gets a table of options and a function that makes the game. The
// stream modes are set first so that they hold for both.
int main(int argc, char** argv) {
#ifdef _WIN32
  // Line ends as written, so that physim.exe prints the bytes Linux physim prints.
  _setmode(_fileno(stdin), _O_BINARY);
  // In text mode the Windows C runtime writes "\n" as "\r\n", so the three bytes of "ok\n" would
  // become four and a diff against Linux output would show every line.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // The option counts only as the first argument; anywhere else it goes to the shared command
  // line. The test of argc comes first because argv[1] is null when there are no arguments, and a
  // string_view must not be made from null.
  if (argc >= 2 && std::string_view(argv[1]) == "--first-difference") {
    return first_difference_main(argc, argv);
  }
  phys::PhysimRecording recording;
  // The recording options are physim's own; the rest are the shared command line's.
  auto into = [](std::string* field) {
    // The handler copies the pointer, not the string, so it may outlive the call of `into` but not
    // `recording`, whose field it writes. An empty value leaves the field as if the option had not
    // been given, because PhysimGame tests these fields with empty().
    return [field](std::string_view value) {
      *field = std::string(value);
      // The path is not checked here. PhysimGame::make creates the folders and opens the trace and
      // state files; the page itself is not written until finish.
      return true;
    };
  };
  // The flag after an option's name tells whether it takes a value. The handler of --hostile-float
  // ignores its argument and returns the result of the assignment, which is true, so one
  // expression both sets the field and reports success. The handlers and the factory refer to
  // `recording`, which is therefore declared first.
  phys::RunnerProgram program{
      "physim",
      k_usage,
      {
          {"--frames", true, into(&recording.frames_directory)},
          {"--trace", true, into(&recording.trace_file)},
          {"--html", true, into(&recording.html_file)},
          {"--state", true, into(&recording.state_file)},
          {"--hostile-float", false,
           [&recording](std::string_view) { return recording.hostile_float = true; }},
      },
      [&](phys::ScriptOutput& output, std::string* error) -> std::unique_ptr<phys::ScriptGame> {
        // The recording is read when this runs, so option handlers must have filled it by then. A
        // null result comes with its reason in `error`.
        return phys::PhysimGame::make(output, recording, error);
      },
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); },
  };
  return phys::run_runner_main(argc, argv, program);
}

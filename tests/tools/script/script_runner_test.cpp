#include "tools/script/script_runner.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/physim/session_game.h"

namespace phys {
namespace {

// The simulated game with the plug-in, whose files are the test's own.
class FileGame final : public SessionGame {
 public:
  using SessionGame::SessionGame;
  std::string read_file(const std::string& path, std::string* text) override {
    auto found = files.find(path);
    if (found == files.end()) return "No such file or directory";
    *text = found->second;
    return {};
  }
  std::map<std::string, std::string> files;
};

// A runner over FileGame with what it prints collected: results, then the notices of standard
// error (refusals and warnings) apart.
struct Runner {
  std::string printed;
  std::string notices;
  ScriptOutput output{DiagnosticsTo::off, [this](std::string_view text) { printed += text; }};
  FileGame game{output};
  std::unique_ptr<ScriptRunner> runner;

  explicit Runner(std::map<std::string, std::string> files = {}) {
    game.files = std::move(files);
    runner = std::make_unique<ScriptRunner>(game, output);
    runner->notice = [this](std::string_view line) { notices += line; };
  }
  // The script's fault message, or empty.
  std::string run(std::string_view script, const std::string& name = "scene/main.phys") {
    try {
      runner->run_script(script, name);
    } catch (const ScriptError& error) {
      return error.message;
    }
    return {};
  }
};

constexpr std::string_view k_world =
    "phys: init\n"
    "phys: create_body 1\n"
    "phys: set_shape_box 1 1 1 1\n";

constexpr const char* k_tile =
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 0 0 1\n"
    "vn 0 1 0\n"
    "f 1//1 2//1 3//1\n";

constexpr std::string_view k_init_hint =
    "scene/main.phys:1: hint: there is no world yet: send \"phys: init\" first; the commands that "
    "need it reply \"no world\" until then\n";

// Every refused command is reported at its line, a callback's at the @callback line that added
// it; replies that carry a result are not refusals, and "-1" is one only from "load_trimesh".
TEST(script_runner, refusals_name_the_line_of_their_command) {
  struct Case {
    std::string script;
    std::string notices;
  };
  const Case cases[] = {
      {"phys: create_body 1\n",
       "scene/main.phys:1: phys: create_body 1 -> no world\n" + std::string(k_init_hint)},
      {std::string(k_world) + "phys: set_shape_box 1 1 1 0\n",
       "scene/main.phys:4: phys: set_shape_box 1 1 1 0 -> bad value\n"},
      {"phys: init\nphys: get_position 9\nphys: no_such_command\n",
       "scene/main.phys:2: phys: get_position 9 -> not found\n"
       "scene/main.phys:3: phys: no_such_command -> null\n"},
      {"phys: init\nphys: load_trimesh <<END\nv 0 0\nEND\n",
       "scene/main.phys:2: phys: load_trimesh -> -1\n"},
      {"phys: init\nphys: create_body -1\nphys: get_position -1\nhello\n", ""},
      // The box sinks into the ground box, so the first update runs callback 4: its "update" is
      // refused inside the collide pass.
      {std::string(k_world) + "phys: set_position 1 0 0.9 0\n"
                              "phys: create_body 2\n"
                              "phys: set_shape_box 2 4 1 4\n"
                              "@callback 4 phys: get_lc_b1\n"
                              "@callback 4 phys: update 0.02\n"
                              "phys: register_on_collision 4\n"
                              "phys: update 0.02\n",
       "scene/main.phys:8: phys: update 0.02 -> busy\n"},
      // Muted runs of a one-line repeat are reported too, identical lines in a row once.
      {"phys: init\n@repeat 3 phys: update nan\n",
       "scene/main.phys:2: phys: update nan -> bad value (3 times in a row)\n"},
      {"phys: init\n@repeat 2\nphys: update nan\nphys: get_position 9\n@end\n",
       "scene/main.phys:3: phys: update nan -> bad value\n"
       "scene/main.phys:4: phys: get_position 9 -> not found\n"
       "scene/main.phys:3: phys: update nan -> bad value\n"
       "scene/main.phys:4: phys: get_position 9 -> not found\n"},
      // Only the first "no world" has the hint.
      {"@repeat 2 phys: update 0.02\nphys: create_body 1\n",
       "scene/main.phys:1: phys: update 0.02 -> no world\n" + std::string(k_init_hint) +
           "scene/main.phys:1: phys: update 0.02 -> no world\n"
           "scene/main.phys:2: phys: create_body 1 -> no world\n"},
  };
  for (const Case& c : cases) {
    Runner run;
    EXPECT_EQ(run.run(c.script), "") << c.script;
    EXPECT_EQ(run.notices, c.notices) << c.script;
  }
}

// Host strings that the plug-in reads otherwise than they look are warned about at their line
// (a callback's at its @callback line), and the warnings are counted; what runs is unchanged.
TEST(script_runner, warnings_name_what_the_plugin_reads_otherwise) {
  struct Case {
    std::string line;
    std::string warning;  // after "scene/main.phys:2: warning: ", or empty for none
  };
  const std::string takes4 = "set_position takes 4 arguments (body id, x, y, z), the line gives ";
  const std::string bare =
      "\"phys:\" without a space after it: the game takes the line as its own text, and no "
      "command runs";
  const Case cases[] = {
      {"phys:update 0.02", bare},
      {"phys:", bare},
      {"phys: set_position 1\t0 2 0",
       "a tab at column 21: only spaces part the arguments, so the words on either side are one "
       "token\nscene/main.phys:2: warning: " +
           takes4 + "3: z reads as 0"},
      {"phys: set_position 1 0\xC2\xA0"
       "2 0",
       "a no-break space at column 23: only spaces part the arguments, so the words on either "
       "side are one token\nscene/main.phys:2: warning: " +
           takes4 + "3: z reads as 0"},
      {"phys: set_position 1 0 1", takes4 + "3: z reads as 0"},
      {"phys: set_position 1 0", takes4 + "2: y and z read as 0"},
      {"phys: set_position 1 0 1 2 7", takes4 + "5: \"7\" is not read"},
      {"phys: set_position 1 0 1 2 7 8", takes4 + "6: \"7\" and what follows are not read"},
      {"phys: set_position 1  0 1",
       "two spaces in a row: argument 2 (x) is the empty token between them and reads as 0"},
      {"phys: set_position 1 0 1 2 ", ""},  // a trailing space makes no token
      {"phys: set_root_bone 1",
       "set_root_bone takes 2 arguments (body id, bone name), the line gives 1: bone name reads "
       "as empty"},
      {"phys: get_lc_b1 3", "get_lc_b1 takes no arguments, the line gives 1: \"3\" is not read"},
      {"phys: create_bodyx 2", "\"create_bodyx\" is read as create_body"},
      {"phys: init # fresh world",
       "\"init\" is the whole command: with anything after it (\"init # fresh world\") the line "
       "is no command and replies \"null\""},
      {"phys: ver ",
       "\"ver\" is the whole command: with anything after it (\"ver \") the line is no command "
       "and replies \"null\""},
      {"@callback 3 phys: get_position 1 1",
       "get_position takes 1 argument (body id), the line gives 2: \"1\" is not read"},
      {"phys: load_trimesh\tv 0 0 0", ""},  // the mesh text is mesh_lint's
      {"phys: no_such_command 1", ""},      // its "null" is a refusal
      {"phys: set_position 1 0 1 2", ""},
      {"physics: x", ""},
  };
  for (const Case& c : cases) {
    Runner run;
    EXPECT_EQ(run.run("phys: init\n" + c.line + "\n"), "") << c.line;
    std::string notices = run.notices;
    // The refusals that some of the lines also get are another test's.
    std::string warnings;
    for (size_t at = 0; at < notices.size();) {
      size_t end = notices.find('\n', at) + 1;
      std::string line = notices.substr(at, end - at);
      if (line.find(": warning: ") != std::string::npos) warnings += line;
      at = end;
    }
    EXPECT_EQ(warnings, c.warning.empty() ? "" : "scene/main.phys:2: warning: " + c.warning + "\n")
        << c.line;
    size_t count = 0;
    for (size_t at = warnings.find("warning:"); at != std::string::npos;
         at = warnings.find("warning:", at + 1))
      ++count;
    EXPECT_EQ(run.runner->warnings, count) << c.line;
  }
}

// The summary counts the updates that stepped, and the steps they took: refused ones add nothing.
TEST(script_runner, summary_counts_only_updates_that_stepped) {
  Runner run;
  EXPECT_EQ(run.run("phys: update 0.02\nphys: init\nphys: update nan\nphys: update -1\n"
                    "@repeat 4 phys: update 0.25\nphys: update 0.5 extra\n"),
            "");
  EXPECT_EQ(run.runner->commands_run, 9u);
  EXPECT_EQ(run.runner->updates_run, 5u);
  EXPECT_EQ(run.runner->simulated_seconds, 1.5);
  EXPECT_EQ(run.runner->refusals, 3u);
}

// The digests the runner asks for after each update (--digest) are its own: a refused one ("no
// world" before "init") is written to the digest file, not named or counted as the script's.
TEST(script_runner, digests_asked_after_updates_are_not_the_scripts_commands) {
  Runner run;
  std::ostringstream digests;
  run.runner->digests = &digests;
  EXPECT_EQ(run.run("phys: update 0.02\nphys: init\nphys: update 0.02\n"), "");
  EXPECT_EQ(run.notices,
            "scene/main.phys:1: phys: update 0.02 -> no world\n" + std::string(k_init_hint));
  EXPECT_EQ(run.runner->refusals, 1u);
  EXPECT_EQ(run.runner->commands_run, 3u);
  EXPECT_EQ(digests.str().substr(0, 11), "1 no world\n");
  EXPECT_EQ(digests.str().size(), 11u + 19u);  // "2 " and 16 hex digits
}

// --echo puts the script line before every line of output: a callback's result names its
// @callback line, diagnostics and @second the line that is running.
TEST(script_runner, echo_prefixes_each_output_line_with_its_script_line) {
  std::string printed;
  ScriptOutput output{DiagnosticsTo::stdout_stream,
                      [&](std::string_view text) { printed += text; }};
  output.echo = true;
  FileGame game{output};
  ScriptRunner runner(game, output);
  runner.notice = [](std::string_view) {};
  printed.clear();  // the banner
  runner.run_script(std::string(k_world) +
                        "phys: set_position 1 0 0.9 0\n"
                        "phys: create_body 2\n"
                        "phys: set_shape_box 2 4 1 4\n"
                        "@callback 4 phys: get_lc_b1\n"
                        "phys: register_on_collision 4\n"
                        "\n"
                        "phys: update 0.02\n"
                        "@second 2\n",
                    "echo.phys");
  EXPECT_EQ(printed,
            "1: [PHYSICS] Initialized\n1: ok\n2: ok\n3: ok\n4: ok\n5: ok\n6: ok\n8: ok\n7:   1\n"
            "10: ok\n11: second 2 7\n");
}

// Files from any editor: CR LF line ends and a byte-order mark read like LF text, blank lines and
// indented comments and directives are not host strings, and a heredoc's text has LF lines.
TEST(script_runner, crlf_bom_and_indentation_read_like_plain_lines) {
  const std::string plain = std::string(k_world) +
                            "# comment\n"
                            "@repeat 2 phys: update 0.02\n"
                            "phys: load_trimesh <<END\n" +
                            k_tile +
                            "END\n"
                            "phys: get_position 1\n";
  std::string crlf;
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string indented;
  for (size_t start = 0; start < plain.size();) {
    size_t end = plain.find('\n', start) + 1;
    std::string line = plain.substr(start, end - start);
    indented += (line[0] == '#' || line[0] == '@' ? " \t" : "") + line + "  \t\n";
    start = end;
  }
  // The blanks that end the added lines make them blank lines; host strings keep theirs.
  Runner reference;
  ASSERT_EQ(reference.run(plain), "");
  ASSERT_EQ(reference.notices, "");
  for (const std::string& variant : {crlf, "\xEF\xBB\xBF" + plain, "\xEF\xBB\xBF" + crlf}) {
    Runner run;
    EXPECT_EQ(run.run(variant), "");
    EXPECT_EQ(run.printed, reference.printed);
    EXPECT_EQ(run.notices, "");
  }
  Runner run;
  EXPECT_EQ(run.run("  # note\n\t@terrain flat 3\n \t \nphys: ver\n"), "");
  EXPECT_EQ(run.printed, "concept-150924\n");
}

// Included files and meshes are found beside the file that names them; each include runs its
// lines in place, and a fault there names the included file's line.
TEST(script_runner, include_and_mesh_read_files_beside_the_script) {
  Runner run({{"scene/parts/world.phys", std::string(k_world) + "@include ../tile.phys\n"},
              {"scene/tile.phys", "@mesh parts/tile.obj\n@mesh parts/tile.obj\nphys: get_ver\n"},
              {"scene/parts/tile.obj", std::string("o tile\r\n") + k_tile},
              {"scene/loop.phys", "@include parts/loop.phys\n"},
              {"scene/parts/loop.phys", "\n@include ../loop.phys\n"},
              {"scene/bad.phys", "phys: ver\n@bogus\n"}});
  EXPECT_EQ(run.run("@include parts/world.phys\nphys: create_geom_trimesh 5 1\n"), "");
  EXPECT_EQ(run.printed, "ok\nok\nok\n0\n1\nnull\nok\n");
  EXPECT_EQ(run.notices, "scene/tile.phys:3: phys: get_ver -> null\n");

  struct Case {
    std::string script;
    std::string fault;
  };
  const Case cases[] = {
      {"@include missing.phys\n",
       "scene/main.phys:1: cannot open scene/missing.phys: No such file "
       "or directory"},
      {"@include loop.phys\n", "scene/parts/loop.phys:2: scene/loop.phys includes itself"},
      {"@include main.phys\n", "scene/main.phys:1: scene/main.phys includes itself"},
      {"\n@include bad.phys\n", "scene/bad.phys:2: unknown directive '@bogus'"},
      {"@mesh none.obj\n",
       "scene/main.phys:1: cannot open scene/none.obj: No such file or "
       "directory"},
      {"@include\n", "scene/main.phys:1: usage: @include FILE"},
      {"@mesh a.obj b.obj\n", "scene/main.phys:1: usage: @mesh FILE.obj"},
  };
  for (const Case& c : cases) {
    Runner again(run.game.files);
    EXPECT_EQ(again.run(c.script), c.fault) << c.script;
  }
}

// A block repeat prints every run; blocks nest, heredocs inside them are whole, and a block
// without its end, or an end without its block, is a fault of its line.
TEST(script_runner, repeat_blocks_print_every_run) {
  Runner run;
  EXPECT_EQ(run.run("phys: init\n"
                    "@repeat 2\n"
                    "phys: load_trimesh <<@end\n"
                    "v 0 0 0\n"
                    "@end\n"
                    "  @repeat 2\n"
                    "phys: ver\n"
                    "  @end\n"
                    "@end\n"),
            "");
  EXPECT_EQ(run.printed,
            "ok\n0\nconcept-150924\nconcept-150924\n1\nconcept-150924\nconcept-150924\n");
  EXPECT_EQ(run.runner->commands_run, 7u);

  struct Case {
    std::string script;
    std::string fault;
  };
  const Case cases[] = {
      {"phys: init\n@repeat 3\nphys: ver\n",
       "scene/main.phys:2: no @end closes the @repeat begun "
       "here"},
      {"@end\n", "scene/main.phys:1: @end without its @repeat COUNT"},
      {"@repeat 2\n@repeat 2\n@end\n", "scene/main.phys:1: no @end closes the @repeat begun here"},
  };
  for (const Case& c : cases) {
    Runner again;
    EXPECT_EQ(again.run(c.script), c.fault) << c.script;
  }
  // A run that must end stops at its line limit, however its blocks nest.
  Runner limited;
  limited.runner->line_limit = 1000;
  EXPECT_EQ(limited.run("@repeat 1000000000\n@repeat 1000000000\n@end\n@end\n"),
            "scene/main.phys:2: the run stops after 1000 script lines");
}

// Typed lines: a block repeat waits for its @end (nested blocks and heredocs included) and then
// runs, and a file typed in is found from the current folder.
TEST(script_runner, interactive_blocks_wait_for_their_end) {
  Runner run(std::map<std::string, std::string>{{"parts/ver.phys", "phys: ver\n"}});
  const std::vector<std::string> typed = {"phys: init", "@repeat 2",
                                          "@repeat 2",  "phys: ver",
                                          "@end",       "phys: load_trimesh <<@end",
                                          "v 0 0 0",    "@end",
                                          "@end",       "@include parts/ver.phys"};
  std::vector<size_t> printed_before_read;
  size_t next = 0;
  std::vector<std::string> reports;
  run.runner->run_interactive(
      [&](std::string& line) {
        printed_before_read.push_back(run.printed.size());
        if (next == typed.size()) return false;
        line = typed[next++];
        return true;
      },
      [&](const std::string& message) { reports.push_back(message); });
  EXPECT_EQ(reports, std::vector<std::string>{});
  EXPECT_EQ(run.printed,
            "ok\nconcept-150924\nconcept-150924\n0\nconcept-150924\nconcept-150924\n1\n"
            "concept-150924\n");
  EXPECT_EQ(printed_before_read[8], std::string("ok\n").size()) << "the block runs at its @end";
}

constexpr const char* k_noise_usage =
    "usage: @terrain noise AMPLITUDE SEED, AMPLITUDE from -3.4e38 to 3.4e38, SEED from 0 to "
    "4294967295";

// Every directive argument is checked: counts and handles are whole numbers in range, numbers
// finite (a noise amplitude within a 32-bit real), cell sizes and scales positive, and a
// heightmap's header agrees with its data.

TEST(script_runner, directive_arguments_are_checked) {
  const std::string repeat_usage = "usage: @repeat COUNT [HOST-STRING], COUNT from 1 to 1000000000";
  const std::string pgm_usage =
      "usage: @terrain pgm FILE SCALE [CELL], SCALE and CELL positive and finite";
  struct Case {
    std::string script;
    std::string fault;
  };
  const Case cases[] = {
      {"@repeat nan phys: ver\n", repeat_usage},
      {"@repeat 0 phys: ver\n", repeat_usage},
      {"@repeat 2.5 phys: ver\n", repeat_usage},
      {"@repeat 1000000001 phys: ver\n", repeat_usage},
      {"@repeat -1\n@end\n", repeat_usage},
      {"@callback 1.5 phys: ver\n",
       "usage: @callback HANDLE HOST-STRING, HANDLE from 0 to 4294967295"},
      {"@callback 4294967296 phys: ver\n",
       "usage: @callback HANDLE HOST-STRING, HANDLE from 0 to 4294967295"},
      {"@terrain flat nan\n", "not a finite number: 'nan'"},
      {"@terrain plane 1 inf 0\n", "not a finite number: 'inf'"},
      {"@terrain noise nan 3\n", k_noise_usage},
      {"@terrain noise 8 -1\n", k_noise_usage},
      {"@terrain noise 8 2.5\n", k_noise_usage},
      {"@terrain noise 3.5e38 1\n", k_noise_usage},  // beyond a 32-bit real
      {"@unit 7 nan 0 first Root\n", "usage: @unit HANDLE X Y first NAME... [second NAME...]"},
      {"@terrain pgm hill.pgm 1 0\n", pgm_usage},
      {"@terrain pgm hill.pgm 1 nan\n", pgm_usage},
      {"@terrain pgm hill.pgm 1 -32\n", pgm_usage},
      {"@terrain pgm hill.pgm 0\n", pgm_usage},
      {"@terrain pgm hill.pgm inf\n", pgm_usage},
      {"@terrain pgm hill.pgm 1 32 9\n", pgm_usage},
      {"@terrain pgm huge.pgm 1\n",
       "scene/huge.pgm is 100000 by 100000 pixels; at most 4097 on a "
       "side"},
      {"@terrain pgm wide.pgm 1\n", "scene/wide.pgm is 4098 by 1 pixels; at most 4097 on a side"},
      {"@terrain pgm short.pgm 1\n",
       "scene/short.pgm has 3 pixels from 0 to 8 before a missing or "
       "bad one; its header says 4"},
      {"@terrain pgm bright.pgm 1\n",
       "scene/bright.pgm has 1 pixels from 0 to 8 before a missing "
       "or bad one; its header says 4"},
      {"@terrain pgm long.pgm 1\n",
       "scene/long.pgm goes on after its last pixel; its header says "
       "4"},
      {"@terrain pgm short5.pgm 1\n",
       "scene/short5.pgm holds 3 bytes of pixels; its header says 4"},
      {"@terrain pgm wide16.pgm 1\n",
       "scene/wide16.pgm holds 4 bytes of pixels; its header says 8"},
      {"@terrain pgm text.pgm 1\n", "scene/text.pgm is not a PGM heightmap (P2 or P5)"},
      {"@terrain pgm nohead.pgm 1\n",
       "scene/nohead.pgm has no PGM header (width, height, maximum value from 1 to 65535)"},
      {"@terrain pgm none.pgm 1\n", "cannot open scene/none.pgm: No such file or directory"},
  };
  const std::map<std::string, std::string> files = {
      {"scene/hill.pgm", "P2\n2 2\n8\n0 1 2 3\n"},
      {"scene/huge.pgm", "P2\n100000 100000\n255\n"},
      {"scene/wide.pgm", "P5 4098 1 255\n"},
      {"scene/short.pgm", "P2\n2 2\n8\n0 1 2\n"},
      {"scene/bright.pgm", "P2\n2 2\n8\n0 9 2 3\n"},
      {"scene/long.pgm", "P2\n2 2\n8\n0 1 2 3 4\n"},
      {"scene/short5.pgm", "P5\n2 2\n8\nabc"},
      {"scene/wide16.pgm", "P5\n2 2\n1000\nabcd"},
      {"scene/text.pgm", "v 0 0 0\n"},
      {"scene/nohead.pgm", "P2\n2 x\n"},
  };
  for (const Case& c : cases) {
    Runner run(files);
    EXPECT_EQ(run.run(c.script), "scene/main.phys:1: " + c.fault) << c.script;
  }
  // The good heightmap, in both forms and with comments, reads.
  Runner run({{"scene/a.pgm", "P2\n# made by hand\n2 2\n8\n0 1\n2 3 # last row\n"},
              {"scene/b.pgm", std::string("P5\n2 1\n65535\n\x01\x00\xff\xff", 17)}});
  EXPECT_EQ(run.run("@terrain pgm a.pgm 1\n@terrain pgm b.pgm 0.5 16\n"), "");
}

// Where the plug-in reads a mesh differently from a modelling tool, a warning names the line of
// the mesh file or of the heredoc; the mesh is sent all the same.
TEST(script_runner, mesh_lint_warns_at_the_line) {
  Runner run(std::map<std::string, std::string>{
      {"scene/quad.obj",
       "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1 4//1\n"
       "f 1 3 4\nv  0 0 0\n"}});
  EXPECT_EQ(run.run("phys: init\n"
                    "@mesh quad.obj\n"
                    "phys: load_trimesh <<END\n"
                    "v 0 0 0\n"
                    "f 1/1 1 1\n"
                    "f 1/2/1 1 1 # the comment is a corner\n"
                    "END\n"),
            "");
  EXPECT_EQ(run.printed, "ok\n-1\n-1\n");
  EXPECT_EQ(
      run.notices,
      "scene/quad.obj:6: warning: a face with 4 corners: only the triangle of its first "
      "three is built\n"
      "scene/quad.obj:7: warning: a face without a normal at its first corner (V//N): the "
      "plug-in refuses the mesh, and load_trimesh replies -1\n"
      "scene/quad.obj:8: warning: two blanks in a row: the plug-in reads an empty value there\n"
      "scene/main.phys:2: phys: load_trimesh -> -1\n"
      "scene/main.phys:5: warning: a face without a normal at its first corner (V//N): the "
      "plug-in refuses the mesh, and load_trimesh replies -1\n"
      "scene/main.phys:6: warning: a face with 9 corners: only the triangle of its first "
      "three is built\n"
      "scene/main.phys:3: phys: load_trimesh -> -1\n");
}

}  // namespace
}  // namespace phys

/*
 * Runs short scripts through the real game and script runner and checks what they print, the files
 * they leave and the faults they report. Physim ties the parts together: the runner sends each
 * script line to the game, and printed text goes through the output into a string. A script stops
 * at its first fault, whose message carries the script name and line number, while interactive
 * input reports the fault and goes on. Tests that write files work in a directory emptied
 * beforehand.
 */
#include "tools/physim/physim_game.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/script/script_runner.h"

namespace phys {
namespace {

// Binary mode keeps line ends as they were written. A file that cannot be opened reads as empty,
// so the checks on its content fail.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh directory for one test's files.
std::filesystem::path fresh_directory(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "physim_game" / name;
  // Files left by an earlier run would otherwise satisfy, or upset, the checks for what exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// physim's game and a runner over it, with the printed output collected.
struct Physim {
  std::string printed;
  // The callback holds this, so a Physim must stay where it was built. The output is declared
  // before the game and the runner, which are made with it, and so outlives them.
  ScriptOutput output{DiagnosticsTo::off, [this](std::string_view text) { printed += text; }};
  std::unique_ptr<PhysimGame> game;
  std::unique_ptr<ScriptRunner> runner;

  explicit Physim(const PhysimRecording& recording = {}) {
    std::string error;
    game = PhysimGame::make(output, recording, &error);
    EXPECT_TRUE(game) << error;
    // Without a game the runner stays null and run must not be called; the failed expectation
    // above then carries the reason.
    if (game) runner = std::make_unique<ScriptRunner>(*game, output);
  }
  // The script's fault message, or empty.
  std::string run(std::string_view script) {
    // Only script faults become a return value; any other exception leaves run and fails the test.
    try {
      runner->run_script(script, "test.phys");
    } catch (const ScriptError& error) {
      return error.message;
    }
    return {};
  }
};

constexpr std::string_view k_scene =
    "phys: init\n"
    "phys: create_body 1\n"
    "phys: set_shape_box 1 1 1 1\n"
    "phys: set_position 1 0 5 0\n";

TEST(physim_game, snapshot_writes_a_picture_or_names_the_line_that_could_not) {
  std::filesystem::path dir = fresh_directory("snapshot");
  Physim physim;
  std::string picture = (dir / "scene.svg").string();
  std::string nested = (dir / "new" / "folder" / "scene.svg").string();
  EXPECT_EQ(physim.run(std::string(k_scene) + "phys: update 0.02\n@snapshot " + picture + "\n"),
            "");
  std::string svg = read_file(picture);
  EXPECT_EQ(svg.substr(0, 4), "<svg");
  EXPECT_NE(svg.find("test.phys:6: after update 1, 0.020000 s simulated"), std::string::npos);
  EXPECT_NE(svg.find(">b1<"), std::string::npos) << "the body is labelled";

  // A missing folder is made; one that cannot be (under a file) and a path that is a folder fail.
  EXPECT_EQ(physim.run("@snapshot " + nested + "\n"), "");
  EXPECT_EQ(read_file(nested).substr(0, 4), "<svg");
  // The picture is a file by now, so no folder can be made at its path.
  std::string under_file = picture + "/scene.svg";
  // rfind from position 0 tests only the start of the message, because the rest is the system's
  // own wording.
  EXPECT_EQ(physim.run("@snapshot " + under_file + "\n")
                .rfind("test.phys:1: cannot make the folder " + picture + ": ", 0),
            0u);
  // Each script counts its lines from 1 again, although the game and its world carry on from the
  // script before.
  EXPECT_EQ(physim.run("@snapshot " + dir.string() + "\n"),
            "test.phys:1: cannot write " + dir.string());
  EXPECT_EQ(physim.run("@snapshot\n"), "test.phys:1: usage: @snapshot FILE");
  EXPECT_EQ(physim.run("@snapshot a.svg b.svg\n"), "test.phys:1: usage: @snapshot FILE");
}

// A game whose plug-in lives elsewhere (the Windows host program) takes @snapshot and draws
// nothing, so scripts with pictures run there unchanged.
TEST(physim_game, other_games_take_snapshot_and_draw_nothing) {
  // Overrides nothing about snapshots, so the test exercises what ScriptGame itself does with
  // them.
  struct FarGame : ScriptGame {
    void call(std::string_view) override {}
    void call_null() override {}
    uint32_t call_second(uint32_t value) override { return value; }
    void set_terrain(GameTerrain) override {}
    void add_callback_line(uint32_t, std::string) override {}
  } game;
  ScriptOutput output{DiagnosticsTo::off, [](std::string_view) {}};
  ScriptRunner runner(game, output);
  std::filesystem::path picture = fresh_directory("far") / "x.svg";
  EXPECT_NO_THROW(runner.run_script("@snapshot " + picture.string() + "\n", "far.phys"));
  // The directory was emptied first, so a picture found here could only come from this run.
  EXPECT_FALSE(std::filesystem::exists(picture));
}

// One frame and one set of trace rows per "update" of the script that stepped the world: refused
// updates and updates sent from collision callbacks add none.
TEST(physim_game, frames_and_trace_follow_the_updates_that_stepped) {
  std::filesystem::path dir = fresh_directory("recording");
  // Both folders are made.
  PhysimRecording recording{(dir / "frames").string(), (dir / "traces" / "trace.csv").string(), ""};
  {
    // The block destroys the game before the files are read, so the checks do not depend on
    // anything it still holds open or buffered.
    Physim physim(recording);
    // Box 1 sinks 0.1 into box 2, so the first update records a contact and runs the callback.
    EXPECT_EQ(physim.run(std::string(k_scene) + "phys: set_position 1 0 0.9 0\n"
                                                "phys: create_body 2\n"
                                                "phys: set_shape_box 2 4 1 4\n"
                                                "@callback 9 phys: update 0.02\n"
                                                "phys: register_on_collision 9\n"
                                                "phys: update 0.02\n"
                                                "phys: update 0\n"
                                                "@repeat 3 phys: update 0.1\n"),
              "");
    // The update sent by the callback arrives while the first one is running and is answered with
    // "busy".
    EXPECT_NE(physim.printed.find("\n  busy\n"), std::string::npos) << physim.printed;
  }
  std::vector<std::string> frames;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "frames")) {
    frames.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order.
  std::sort(frames.begin(), frames.end());
  // Four updates step the world: the first of 0.02 and the three repeated ones. The update of 0
  // and the one from the callback leave no frame and no gap in the numbers.
  EXPECT_EQ(frames, (std::vector<std::string>{"frame_0001.svg", "frame_0002.svg", "frame_0003.svg",
                                              "frame_0004.svg"}));
  // The simulated time is 0.02 + 3 * 0.1 = 0.32 s.
  EXPECT_NE(
      read_file(dir / "frames" / "frame_0004.svg").find("frame 4: after update 4, 0.320000 s"),
      std::string::npos);
  std::string trace = read_file(dir / "traces" / "trace.csv");
  // One heading line, then a row for each of the two bodies after each of the four updates: 9
  // lines.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1 + 4 * 2) << trace;
  EXPECT_NE(trace.find("\n4,0.320000,2,"), std::string::npos) << trace;

  std::string error;
  ScriptOutput output{DiagnosticsTo::off, [](std::string_view) {}};
  // The trace path is an existing folder, which cannot be opened as a file for writing.
  PhysimRecording unwritable{"", dir.string(), ""};
  EXPECT_FALSE(PhysimGame::make(output, unwritable, &error));
  EXPECT_EQ(error, "cannot write the trace file " + unwritable.trace_file);
  std::string frame = (dir / "frames" / "frame_0001.svg").string();
  // Here the folder for the trace would have to lie under a frame, which is a file.
  PhysimRecording under_file{"", frame + "/trace.csv", ""};
  EXPECT_FALSE(PhysimGame::make(output, under_file, &error));
  EXPECT_EQ(error.rfind("cannot make the folder " + frame + ": ", 0), 0u) << error;
}

// Typed lines run one by one; a text of several lines waits for its end word; a fault is reported
// and the run goes on.
TEST(physim_game, interactive_lines_run_as_they_come_and_faults_do_not_end_the_run) {
  Physim physim;
  std::vector<std::string> typed = {"phys: ver",
                                    "@bogus",
                                    "phys: load_trimesh <<END",
                                    "v 0 0 0",
                                    "v 1 0 0",
                                    "v 0 0 1",
                                    "vn 0 1 0",
                                    "f 1//1 2//1 3//1",
                                    "END",
                                    "phys: ver",
                                    "phys: load_trimesh <<EOF",
                                    "v 0 0 0"};
  std::vector<std::string> reports;
  size_t next = 0;
  std::vector<size_t> printed_before_read;
  physim.runner->run_interactive(
      [&](std::string& line) {
        // Noted before every read, including the one that finds the input at its end, so entry 1
        // is the amount printed when the second line is asked for.
        printed_before_read.push_back(physim.printed.size());
        if (next == typed.size()) return false;
        line = typed[next++];
        return true;
      },
      [&](const std::string& message) { reports.push_back(message); });
  // The mesh text gives a single reply, the 0, and the unknown directive before it does not keep
  // later lines from running.
  EXPECT_EQ(physim.printed, "concept-150924\n0\nconcept-150924\n");
  // The unended text is reported at the line that began it, not at the last line read.
  EXPECT_EQ(reports,
            (std::vector<std::string>{"<stdin>:2: unknown directive '@bogus'",
                                      "<stdin>:11: no line 'EOF' ends the text begun here"}));
  EXPECT_EQ(printed_before_read[1], std::string("concept-150924\n").size())
      << "the first reply comes before the second line is read";
}

// The unit directives refuse what the game could not hold and name the line; a removed unit and a
// bone its model lacks are faults of @show, not zeros.
TEST(physim_game, unit_directives_name_the_line_of_a_fault) {
  const std::string long_name(80, 'n');
  struct Case {
    std::string script;
    std::string fault;
  };
  // The handle 4294967296 is 2^32, one more than 32 bits hold; cut to 32 bits it would become 0,
  // so it must be refused as written. Bone names are matched by exact case, so "root" does not
  // find "Root".
  const Case cases[] = {
      {"@unit 0 0 0 first Root\n", "test.phys:1: the unit handle 0 names no unit"},
      {"@unit 7 0 0 first\n", "test.phys:1: a model needs a bone"},
      {"@unit 7 0 0 first " + long_name + "\n",
       "test.phys:1: bone name '" + long_name + "' does not fit a name entry"},
      {"@unit 7 0 0 Root\n", "test.phys:1: usage: @unit HANDLE X Y first NAME... [second NAME...]"},
      {"@unit 4294967296 0 0 first Root\n",
       "test.phys:1: usage: @unit HANDLE X Y first NAME... [second NAME...]"},
      {"@unit 7 0 0 first Root\n@show unit 8\n", "test.phys:2: no unit 8"},
      {"@unit 7 0 0 first Root\n@remove unit 7\n@show unit 7\n", "test.phys:3: no unit 7"},
      {"@unit 7 0 0 first Root\n@remove unit 7\n@remove unit 7\n", "test.phys:3: no unit 7"},
      {"@unit 7 0 0 first Root\n@show bone 7 root\n", "test.phys:2: unit 7 has no bone 'root'"},
      {"@unit 7 0 0 first Root\n@show bone 7\n",
       "test.phys:2: usage: @show unit HANDLE | @show bone HANDLE NAME"},
      {"@unit 7 0 0 first Root\n@show unit 7 Root\n",
       "test.phys:2: usage: @show unit HANDLE | @show bone HANDLE NAME"},
      {"@remove 7\n", "test.phys:1: usage: @remove unit HANDLE"},
  };
  for (const Case& c : cases) {
    // Each case gets a new game, so a unit 7 made by one case cannot be found by the next.
    Physim physim;
    EXPECT_EQ(physim.run(c.script), c.fault) << c.script;
    // The fault is the only result: nothing may be printed for the faulty line or for those before
    // it.
    EXPECT_EQ(physim.printed, "") << c.script;
  }
}

}  // namespace
}  // namespace phys

// The journal of a match: what it records of each crossing with the game, its size bound, and a
// journal that cannot be written.
#include "entry/journal.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/plugin_test.h"

namespace phys {
namespace {

// Gives each test a journal file named after the test, so tests of this fixture that run at the
// same time in separate processes do not write to the same file.
class JournalTest : public PluginTest {
 protected:
  JournalTest() : path_(std::filesystem::temp_directory_path() / journal_name()) {}
  ~JournalTest() override {
    // Ends the journal before its file is removed. Several tests have ended theirs already, so
    // end_journal must accept a call when none is running. Removing a file that was never made is
    // no error either.
    end_journal();
    std::filesystem::remove(path_);
  }

  static std::string journal_name() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("phys_journal_test.") + test->name() + ".journal";
  }
  bool start(uint64_t limit = k_journal_default_limit) {
    return start_journal(parts().host, path_.string().c_str(), limit);
  }
  std::vector<std::string> lines() {
    std::ifstream in(path_, std::ios::binary);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }

  std::filesystem::path path_;
};

// Whether lines that begin with `wanted` appear in `lines` in this order (others may come between).
::testing::AssertionResult in_order(const std::vector<std::string>& lines,
                                    const std::vector<std::string>& wanted) {
  size_t at = 0;
  for (const std::string& line : lines) {
    // A line can satisfy one wanted entry at most, and the comparison covers just the beginning:
    // "1 X 7 " accepts whatever values follow. Taking the earliest match is enough, since it
    // leaves the most lines for the entries still to come.
    if (at < wanted.size() && line.rfind(wanted[at], 0) == 0) ++at;
  }
  if (at == wanted.size()) return ::testing::AssertionSuccess();
  std::ostringstream all;
  for (const std::string& line : lines) all << line << '\n';
  return ::testing::AssertionFailure() << "missing, in order: \"" << wanted[at] << "\" in\n"
                                       << all.str();
}

TEST_F(JournalTest, records_commands_callbacks_the_game_s_answers_and_writes) {
  ASSERT_TRUE(start());
  game().units().add(7, 256, 0, {"Root", "Hull"}, {"Turret"});
  game().add_callback_line(11, "phys: get_lc_b1");
  run_ok({"init", "build_ground 256 256 128", "create_body 1", "set_shape_box 1 1 1 1",
          "set_position 1 0 0.4 0", "assign_unit 1 7", "set_root_bone 1 Hull",
          "register_on_collision 11"});
  // Body 1 is a unit box whose centre was set to a height of 0.4, so it starts partly in the
  // ground and this first update already has the contact that runs callback 11. The number that
  // begins the expected lines is 0 before this update and 1 from it on.
  ASSERT_EQ(run("update 0.02"), "ok");
  // `call` sends the text as given, prefix and line end included, while `run` is given the command
  // alone. That is how a line end gets into the journal here.
  EXPECT_EQ(call("phys: get_position 1\n"), "-0.000002 0.419997 0.000001");
  end_journal();
  EXPECT_TRUE(in_order(lines(), {
                                    "phys-journal 1",
                                    "0 C phys: init",
                                    "0 L 00000000 00000000 1",
                                    "0 R ok",
                                    "0 C phys: build_ground 256 256 128",
                                    "0 M 1 c3000000 43000000",
                                    "0 Z 1 00000000",
                                    // The unit's record and the links to its model, by name.
                                    "0 C phys: set_root_bone 1 Hull",
                                    "0 O 7 @1",
                                    "0 P @1+40 @2",
                                    "0 P @2+32 @3",
                                    "0 P @3+152 @4",
                                    "0 T @6+88 Root",
                                    "0 T @6+288 Hull",
                                    "0 R ok",
                                    // The step: the callback with the command it sent, the unit
                                    // moved and the bone written.
                                    "1 C phys: update 0.02",
                                    "1 B 11",
                                    "1 C phys: get_lc_b1",
                                    "1 R 1",
                                    "1 E",
                                    "1 X 7 ",
                                    "1 Y 7 ",
                                    "1 W @7+128 ",
                                    "1 W @7+144 bf800000",
                                    "1 R ok",
                                    // A line end in a command stays on its line.
                                    "1 C phys: get_position 1\\n",
                                    "1 R -0.000002 0.419997 0.000001",
                                    "1 Q journal closed",
                                }));
}

// A command from a thread the plug-in does not serve is refused through the game's own string
// operations: the served thread's journal never hears of it.
TEST_F(JournalTest, a_thread_the_plug_in_does_not_serve_writes_nothing_into_it) {
  ASSERT_TRUE(start());
  init();
  std::string other;
  // Joined at once, so `other` is read without a race and the refused command falls between `init`
  // and `create_body 6`.
  std::thread([&] { other = run("create_body 5"); }).join();
  EXPECT_EQ(other, "wrong thread");
  // The refusal must not disturb the served thread, whose next command still works and is still
  // recorded.
  ok("create_body 6");
  end_journal();
  const std::vector<std::string> all = lines();
  EXPECT_TRUE(in_order(all, {"0 C phys: init", "0 R ok", "0 C phys: create_body 6", "0 R ok"}));
  for (const std::string& line : all) {
    EXPECT_EQ(line.find("create_body 5"), std::string::npos) << line;
    EXPECT_EQ(line.find("wrong thread"), std::string::npos) << line;
  }
}

TEST_F(JournalTest, stops_at_its_size_bound_and_the_game_goes_on) {
  ASSERT_TRUE(start(200));
  init();
  // One update takes at least a command line of 22 bytes and a reply line of 7, line ends
  // included, so 20 updates need 580 bytes or more and are certain to pass the bound of 200.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(run("update 0.02"), "ok");
  // The bound covers the closing "size bound reached" line too, so room for it has to be left when
  // the recording stops.
  EXPECT_LE(std::filesystem::file_size(path_), 200u);
  std::vector<std::string> all = lines();
  ASSERT_FALSE(all.empty());
  // Compared from the first blank on, because the number before it depends on the update in which
  // the bound was met.
  EXPECT_EQ(all.back().substr(all.back().find(' ')), " S size bound reached");
  // Compared as a whole, so the message must appear once although updates go on after the bound is
  // reached.
  EXPECT_EQ(diagnostics(),
            "[PHYSICS] journal: size bound reached in " + path_.string() + ": journaling is off\n");
  EXPECT_FALSE(journal_running());
  EXPECT_EQ(run("get_world_digest").size(), 16u);
}

TEST_F(JournalTest, a_journal_that_cannot_be_written_turns_itself_off) {
  // On Linux this device can be opened, but writes to it fail as on a full disk, so the test
  // reaches the failure to write and not the failure to open.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  EXPECT_FALSE(start_journal(parts().host, "/dev/full", k_journal_default_limit));
  EXPECT_EQ(diagnostics(), "[PHYSICS] journal: cannot write /dev/full: journaling is off\n");
  init();
  EXPECT_EQ(run("update 0.02"), "ok");
  // The message was taken by the call above, and `diagnostics` gives what came after it: neither
  // `init` nor the update may complain about the journal again.
  EXPECT_EQ(diagnostics(), "");
}

TEST_F(JournalTest, a_journal_that_cannot_be_made_is_said_once) {
  // A directory exists but cannot be opened as a file for writing, which leads to the "cannot
  // open" message instead of "cannot write".
  std::string folder = std::filesystem::temp_directory_path().string();
  EXPECT_FALSE(start_journal(parts().host, folder.c_str(), k_journal_default_limit));
  EXPECT_EQ(diagnostics(), "[PHYSICS] journal: cannot open " + folder + ": no journal\n");
  init();
}

}  // namespace
}  // namespace phys

// The examples in docs/ that give a command and its reply: each stands in its document as written
// here, and the plug-in gives that reply, so an example cannot go stale. The same for the journal
// excerpt of docs/in-the-game.md.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entry/journal.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

// The document's text with every run of blanks and line ends as one blank: the prose wraps at
// any blank.
const std::string& document_text(const char* name) {
  // Each document is read once per process and kept. Map nodes do not move when others are added,
  // so the references handed out stay valid while further documents are read.
  static std::map<std::string, std::string> read;
  auto [entry, inserted] = read.try_emplace(name);
  if (!inserted) return entry->second;
  std::ifstream in(std::filesystem::path(PHYS_SOURCE_DIR) / name, std::ios::binary);
  // After a failed open the empty entry stays in the map. Later examples of that document do not
  // report the file again; they fail because their text is not found in the empty string.
  EXPECT_TRUE(in) << name;
  std::string text(std::istreambuf_iterator<char>(in), {});
  // `flat` refers to the map's own entry, so filling it fills the cache.
  std::string& flat = entry->second;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    // A blank is dropped when the text so far already ends in one: "a", blank, line end, blank,
    // "b" becomes "a b". Only spaces and line ends count as blanks; tabs and carriage returns are
    // copied as they are.
    if (blank && !flat.empty() && flat.back() == ' ') continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

// What the game holds besides the world.
enum class GameSetup {
  plain,
  // Unit 7, whose model names the bones Root and Chest in its first table and Hand in its second.
  unit_7,
};

// What the document says, the commands sent after "init" (the last one's reply is the example's),
// and that reply; the commands before it reply "ok", but for the last of them when `before` gives
// their replies. An
// example of a collision callback has the host strings that callback 5 sends (the commands
// register it) and the replies they get in its first run. `printed` is a diagnostic line that
// the commands print.
struct DocExample {
  // Must be written with single blanks, also where the document wraps a line: the document is
  // flattened before the search, this text is not.
  const char* text;
  std::vector<std::string> commands;
  const char* reply;
  // The lines go without the "phys: " prefix, which the test adds. Their number also limits how
  // many results are recorded, so `callback_replies` needs one entry for each line here.
  std::vector<std::string> callback = {};
  std::vector<std::string> callback_replies = {};
  const char* printed = nullptr;
  GameSetup game = GameSetup::plain;
  // Lined up with the end of the commands, just before the last one. With commands A, B, C and D
  // and `before` holding "0", C must reply "0" while A and B must reply "ok".
  std::vector<std::string> before = {};
  // The table below fills the fields by position, so a new field belongs at the end, with a
  // default, or the existing entries shift.
  const char* document = "docs/commands.md";
};

// GoogleTest finds this by argument-dependent lookup and shows the document's sentence for a
// failing example instead of a dump of the struct's bytes.
void PrintTo(const DocExample& example, std::ostream* out) { *out << example.text; }

// The commands, then more.
std::vector<std::string> then(std::vector<std::string> commands,
                              const std::vector<std::string>& more) {
  // The first list is taken by value, so the shared scenarios below are copied and stay unchanged
  // for the examples that follow.
  commands.insert(commands.end(), more.begin(), more.end());
  return commands;
}

// The commands, then `count` updates of 0.02.
std::vector<std::string> then_updates(std::vector<std::string> commands, int count) {
  // The count is part of the scenario: one update more or less, and the contact that the examples
  // describe would not fall in the last update.
  for (int i = 0; i < count; ++i) commands.push_back("update 0.02");
  return commands;
}

// A unit box, body 3, dropped from y = 2.5 (its bottom at 2) onto static box 7, 4 × 1 × 4, whose
// top is y = 0, with a callback registered: the 35th update records their first contact.
const std::vector<std::string> k_box_landing =
    then_updates({"create_geom_box 7 4 1 4", "set_geom_position 7 0 -0.5 0", "create_body 3",
                  "set_shape_box 3 1 1 1", "set_position 3 0 2.5 0", "register_on_collision 1"},
                 35);
// The same with body 3 a 2 × 1 × 2 box and static box 7 a unit box: the space then hands the
// static box over first.
const std::vector<std::string> k_wide_box_landing =
    then_updates({"create_geom_box 7 1 1 1", "set_geom_position 7 0 -0.5 0", "create_body 3",
                  "set_shape_box 3 2 1 2", "set_position 3 0 2.5 0", "register_on_collision 1"},
                 35);
// examples/projectile.phys up to the update that runs callback 5: a ball, body 1, fired at
// static box 9, whose near face is the plane x = 5.5.
const std::vector<std::string> k_projectile =
    then_updates({"create_geom_box 9 1 4 4", "set_geom_position 9 6 2 0", "create_body 1",
                  "set_shape_sphere 1 0.25", "set_position 1 0 2 0", "set_linear_vel 1 12 3 0",
                  "register_on_collision 5"},
                 26);

// Built from the scenario vectors above, which must stay defined before it: objects at namespace
// scope are initialised in the order of their definition within a file. Replies are compared as
// whole strings, down to the sign in "-0.000000". Some can be checked by hand: 0.877583 and
// 0.479426 are the cosine and sine of 0.5, so set_rotation takes radians; the ray going up from y
// = -10 meets the bottom of the lower box, of side 2 around 0, at y = -1; and 2.996080 is 3 less
// the 0.003920 that a new body falls in one update.
const DocExample k_examples[] = {
    {"after `init`, `create_body 1` and `update 0.02`, `get_world_digest` → \"bbfa87f66ed5eac7\"",
     {"create_body 1", "update 0.02", "get_world_digest"},
     "bbfa87f66ed5eac7"},
    {"A world right after `init` has the digest \"8236781e2072e8dd\"",
     {"get_world_digest"},
     "8236781e2072e8dd"},
    {"after `init` and `create_body 1`, `update 0.02` → \"ok\"; `get_position 1` then replies "
     "\"0.000000 -0.003920 0.000000\"",
     {"create_body 1", "update 0.02", "get_position 1"},
     "0.000000 -0.003920 0.000000"},
    {"`create_body 7` → \"ok\"; then `get_position 7` → \"0.000000 0.000000 0.000000\"",
     {"create_body 7", "get_position 7"},
     "0.000000 0.000000 0.000000"},
    {"`remove_body 7` → \"ok\"; a second `remove_body 7` → \"not found\"",
     {"create_body 7", "remove_body 7", "remove_body 7"},
     "not found"},
    {"`set_position 7 1 2 3` → \"ok\"; then `get_position 7` → \"1.000000 2.000000 3.000000\"",
     {"create_body 7", "set_position 7 1 2 3", "get_position 7"},
     "1.000000 2.000000 3.000000"},
    {"`set_rotation 7 0 0 0.5` → \"ok\"; then `get_rotation 7` → \"0.877583 0.479426 -0.000000\"",
     {"create_body 7", "set_rotation 7 0 0 0.5", "get_rotation 7"},
     "0.877583 0.479426 -0.000000"},
    {"`set_linear_vel 7 4 -5 6` → \"ok\"; then `get_linear_velocity 7` → \"4.000000 -5.000000 "
     "6.000000\"",
     {"create_body 7", "set_linear_vel 7 4 -5 6", "get_linear_velocity 7"},
     "4.000000 -5.000000 6.000000"},
    {"`get_linear_velocity 7` → \"0.059400 -0.194040 0.000000\"",
     {"create_body 7", "add_force 7 1 0 0", "add_force 7 2 0 0", "update 0.02",
      "get_linear_velocity 7"},
     "0.059400 -0.194040 0.000000"},
    {"a new body after one `update 0.02` → \"0.000000 -0.194040 0.000000\"",
     {"create_body 7", "update 0.02", "get_linear_velocity 7"},
     "0.000000 -0.194040 0.000000"},
    {"`remove_ray 1` → \"ok\"; `test_ray_against_world 1` then replies \"no col\"",
     {"create_ray 1 0 10 0 0 -1 0 20", "remove_ray 1", "test_ray_against_world 1"},
     "no col"},
    {"`set_angular_vel 7 0 3.14159 0` → \"ok\"",
     {"create_body 7", "set_angular_vel 7 0 3.14159 0"},
     "ok"},
    {"Example: `get_position 7` → \"1.000000 2.000000 3.000000\"",
     {"create_body 7", "set_position 7 1 2 3", "get_position 7"},
     "1.000000 2.000000 3.000000"},
    {"Example: a new body → \"1.000000 0.000000 0.000000\"",
     {"create_body 7", "get_rotation 7"},
     "1.000000 0.000000 0.000000"},
    {"`set_shape_box 7 1 2 1` → \"ok\"", {"create_body 7", "set_shape_box 7 1 2 1"}, "ok"},
    {"`set_shape_sphere 7 0.5` → \"ok\"", {"create_body 7", "set_shape_sphere 7 0.5"}, "ok"},
    {"`set_shape_capsule 7 0.5 2` → \"ok\", printing `[PHYSICS] set shape capsula 0.500000 "
     "2.000000`",
     {"create_body 7", "set_shape_capsule 7 0.5 2"},
     "ok",
     {},
     {},
     "[PHYSICS] set shape capsula 0.500000 2.000000\n"},
    {"`set_mass_box 7 5 1 2 3` → \"ok\"", {"create_body 7", "set_mass_box 7 5 1 2 3"}, "ok"},
    {"`set_mass_sphere 7 0.5 3` → \"ok\"", {"create_body 7", "set_mass_sphere 7 0.5 3"}, "ok"},
    {"`set_body_damping 7 0 0` → \"ok\"", {"create_body 7", "set_body_damping 7 0 0"}, "ok"},
    {"`freeze_rotations 7 5` → \"ok\", printing `[PHYSICS] freezerot 1`",
     {"create_body 7", "freeze_rotations 7 5"},
     "ok",
     {},
     {},
     "[PHYSICS] freezerot 1\n"},
    {"`create_ball_joint 1 2` → \"ok\"",
     {"create_body 1", "create_body 2", "create_ball_joint 1 2"},
     "ok"},
    {"`register_on_collision 11` → \"ok\"", {"register_on_collision 11"}, "ok"},
    {"with `register_on_collision 5` and callback 5 sending `get_lc_b1` and `update 0.02`, an "
     "`update 0.02` in which body 1 hits a wall replies \"ok\", and its callback's commands get "
     "\"1\" and \"busy\" (examples/projectile.phys)",
     k_projectile,
     "ok",
     {"get_lc_b1", "update 0.02"},
     {"1", "busy"}},
    {"Before any contact: \"0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\"",
     {"get_last_contact_info"},
     "0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000"},
    {"a unit box (body 3) dropped from y = 2.5 onto static box 7 whose top is y = 0, with a "
     "callback registered: after the 35th `update 0.02`, the first to record their contact, "
     "`get_last_contact_info` → \"3 0 0.500000 0.000000 0.500000 0.000000 1.000000 0.000000 "
     "0.095150\"",
     then(k_box_landing, {"get_last_contact_info"}),
     "3 0 0.500000 0.000000 0.500000 0.000000 1.000000 0.000000 0.095150"},
    {"Example: in the callback of a ball (body 1) that hits a wall → \"1\" "
     "(examples/projectile.phys)",
     k_projectile,
     "ok",
     {"get_lc_b1"},
     {"1"}},
    {"a unit box landing on static box 7, reported with the unit box first → \"0\"; `get_lc_g2` → "
     "\"7\"",
     then(k_box_landing, {"get_lc_g1", "get_lc_g2"}),
     "7",
     {},
     {},
     nullptr,
     GameSetup::plain,
     {"0"}},
    {"a unit box (body 3) landing on static box 7, reported with the unit box first → \"0\"",
     then(k_box_landing, {"get_lc_b2"}), "0"},
    {"with the static box first (body 3 a 2 × 1 × 2 box landing on a unit static box) → \"3\"",
     then(k_wide_box_landing, {"get_lc_b2"}), "3"},
    {"Example: in the callback of a ball that hits static box 9 → \"9\" (examples/projectile.phys)",
     k_projectile,
     "ok",
     {"get_lc_g2"},
     {"9"}},
    {"Example: a ball hitting the face x = 5.5 of a wall at height 2.155381 → \"5.500000 2.155381 "
     "0.000000\"",
     k_projectile,
     "ok",
     {"get_lc_pos"},
     {"5.500000 2.155381 0.000000"}},
    {"Example: a ball (first side) against a wall's face x = 5.5, the wall lying at larger x → "
     "\"-1.000000 0.000000 0.000000\"",
     k_projectile,
     "ok",
     {"get_lc_n"},
     {"-1.000000 0.000000 0.000000"}},
    {"`create_ray 1 0 10 0 0 -1 0 20` → \"ok\"", {"create_ray 1 0 10 0 0 -1 0 20"}, "ok"},
    {"with a box of side 2 at (0, 0, 0) and a second at (0, 4, 0), `create_ray 1 0.5 -10 0 0 1 0 "
     "100` and then `test_ray_against_world 1` → \"0.500000 -1.000000 0.000000\"",
     {"create_geom_box 1 2 2 2", "create_geom_box 2 2 2 2", "set_geom_position 2 0 4 0",
      "create_ray 1 0.5 -10 0 0 1 0 100", "test_ray_against_world 1"},
     "0.500000 -1.000000 0.000000"},
    {"a ray cast down through a character, body 1: `add_ignore_body_by_rays 1` → \"ok\"",
     {"create_body 1", "set_shape_capsule 1 0.5 2", "add_ignore_body_by_rays 1"},
     "ok"},
    {"`remove_ignore_body_by_rays 1` → \"ok\"",
     {"create_body 1", "set_shape_box 1 1 1 1", "add_ignore_body_by_rays 1",
      "remove_ignore_body_by_rays 1"},
     "ok"},
    {"`add_ignore_geom_by_rays 2` → \"ok\"",
     {"create_geom_box 2 1 1 1", "add_ignore_geom_by_rays 2"},
     "ok"},
    {"`remove_ignore_geom_by_rays 2` → \"ok\"",
     {"create_geom_box 2 1 1 1", "add_ignore_geom_by_rays 2", "remove_ignore_geom_by_rays 2"},
     "ok"},
    {"`set_geom_position 9 6 2 0` → \"ok\"",
     {"create_geom_box 9 1 4 4", "set_geom_position 9 6 2 0"},
     "ok"},
    {"`remove_geom 9` → \"ok\"; bodies now pass where the wall stood, and a second `remove_geom 9` "
     "→ \"ok\" too",
     {"create_geom_box 9 1 4 4", "remove_geom 9", "remove_geom 9"},
     "ok"},
    {"`load_trimesh` with the text `v 0 0 0`, `v 1 0 0`, `v 0 0 1`, `vn 0 1 0`, `f 1//1 2//1 3//1` "
     "on five lines → \"0\" for the first mesh; `load_trimesh v 1 x 3` → \"-1\" after "
     "\"[PHYSICS] load_trimesh failed at line 1: invalid stof argument\"",
     {"load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1",
      "load_trimesh v 1 x 3"},
     "-1",
     {},
     {},
     "[PHYSICS] load_trimesh failed at line 1: invalid stof argument\n",
     GameSetup::plain,
     {"0"}},
    {"`build_ground 16384 16384 32` → \"ok\"", {"build_ground 16384 16384 32"}, "ok"},
    {"`assign_unit 1 7` → \"ok\"",
     {"create_body 1", "assign_unit 1 7"},
     "ok",
     {},
     {},
     nullptr,
     GameSetup::unit_7},
    {"`set_root_bone 1 Chest` → \"ok\"; `set_root_bone 1 chest` → \"not found\"",
     {"create_body 1", "assign_unit 1 7", "set_root_bone 1 Chest", "set_root_bone 1 chest"},
     "not found",
     {},
     {},
     nullptr,
     GameSetup::unit_7},
    {"`set_offset 1 0 50 0` → \"ok\"", {"create_body 1", "set_offset 1 0 50 0"}, "ok"},
    {"`assign_body_to_bone 2 7 Hand` → \"ok\"; the bone Hand of unit 7 follows body 2",
     {"create_body 2", "assign_body_to_bone 2 7 Hand"},
     "ok",
     {},
     {},
     nullptr,
     GameSetup::unit_7},
    {"reply = StringFunction(\"phys: init\") // \"ok\"",
     {"init"},
     "ok",
     {},
     {},
     nullptr,
     GameSetup::plain,
     {},
     "docs/in-the-game.md"},
    {"reply = StringFunction(\"phys: get_position 1\") // after the first: \"0.000000 2.996080 "
     "0.000000\"",
     {"create_body 1", "set_shape_box 1 1 1 1", "set_position 1 0 3 0", "update 0.02",
      "get_position 1"},
     "0.000000 2.996080 0.000000",
     {},
     {},
     nullptr,
     GameSetup::plain,
     {},
     "docs/in-the-game.md"},
};

// The parameter comes in through WithParamInterface because PluginTest already brings the
// GoogleTest base class; TestWithParam would add that base a second time.
class doc_examples : public PluginTest, public ::testing::WithParamInterface<DocExample> {};
using doc_examples_journal = PluginTest;

TEST_P(doc_examples, stand_in_their_document_and_give_their_replies) {
  const DocExample& example = GetParam();
  // Does not stop the test, so a sentence missing from the document and a wrong reply show up in
  // the same run.
  EXPECT_NE(document_text(example.document).find(example.text), std::string::npos)
      << example.document;
  // The unit has to be in the game before the commands run, since assign_unit and
  // assign_body_to_bone refer to it by its number 7. The two lists are its two bone tables, so
  // Hand is found only by a search that reaches the second one.
  if (example.game == GameSetup::unit_7) game().units().add(7, 0, 0, {"Root", "Chest"}, {"Hand"});
  // Slot 5 is the number that the commands pass to register_on_collision. The lines carry the
  // "phys: " prefix because the game sends them as whole host strings, whereas `run` is given the
  // bare command.
  for (const std::string& line : example.callback) game().add_callback_line(5, "phys: " + line);
  std::vector<std::string> in_callback;
  game().on_result = [&](int depth, std::string_view, std::string_view result) {
    // A depth above 0 marks a result given while a callback runs; the results of the test's own
    // commands are passed over. Contacts may run the callback again in the same or later updates,
    // so recording stops after one result for each of its lines, which leaves those of the first
    // run.
    if (depth > 0 && in_callback.size() < example.callback.size()) {
      in_callback.emplace_back(result);
    }
  };
  // Sent ahead of the example's commands and not counted among the replies below. The example
  // whose only command is `init` therefore sends it a second time and expects "ok" again.
  init();
  std::vector<std::string> before;
  std::string reply;
  for (const std::string& command : example.commands) {
    // Stores the reply of the previous command before it is overwritten, so `before` ends up with
    // the replies of all commands but the last, and `reply` with the last one. The first command
    // is told apart by its address, not its text, because scenarios repeat commands such as
    // "update 0.02".
    if (&command != &example.commands.front()) before.push_back(reply);
    reply = run(command);
  }
  EXPECT_EQ(reply, example.reply);
  // Has to stop the test: with more expected replies than commands before the last, the unsigned
  // subtraction below would wrap round to a huge number.
  ASSERT_LE(example.before.size(), before.size());
  // The number of leading commands that must reply "ok". In the get_lc_g1 and get_lc_g2 example
  // there are 6 setup commands, 35 updates and 2 queries, so 42 replies come before the last;
  // `before` has one entry, `given` is 41, and the reply at index 41, that of get_lc_g1, is
  // compared with "0".
  size_t given = before.size() - example.before.size();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i], i < given ? "ok" : example.before[i - given]) << example.commands[i];
  }
  // Compares the number of replies as well, so an example whose callback never ran fails here.
  // Without callback lines both lists are empty.
  EXPECT_EQ(in_callback, example.callback_replies);
  if (example.printed) {
    // Looked for as a part of the output, so other diagnostics may stand around the expected line.
    EXPECT_NE(diagnostics().find(example.printed), std::string::npos) << example.printed;
  }
}

// Each table entry becomes a test of its own, named by its index, so an entry inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(docs, doc_examples, ::testing::ValuesIn(k_examples));

// The journal excerpt of docs/in-the-game.md, in runs of lines parted by "...": the indented
// block after `intro`.
std::vector<std::vector<std::string>> journal_excerpt(const char* intro) {
  std::ifstream in(std::filesystem::path(PHYS_SOURCE_DIR) / "docs/in-the-game.md");
  std::vector<std::vector<std::string>> runs;
  // `found` turns true at the introducing line, `begun` at the first indented line after it.
  // Indented blocks before the introduction are thus ignored, and so is the text between it and
  // the excerpt.
  bool found = false, begun = false;
  for (std::string line; std::getline(in, line);) {
    if (!found) {
      found = line.starts_with(intro);
      continue;
    }
    if (!line.starts_with("    ")) {
      // A line without the four blanks ends the excerpt once it has begun. This includes an empty
      // line, so the excerpt must not contain one.
      if (begun) break;
      continue;
    }
    // A run opens at the first line and at each "...", which is not stored itself: the lines A, B,
    // "...", C give the runs {A, B} and {C}. An excerpt that starts with "..." still opens just
    // one run for that line.
    if (!begun || line == "    ...") runs.emplace_back();
    begun = true;
    // Drops the four blanks of the indentation, which are the document's and not the journal's.
    if (line != "    ...") runs.back().push_back(line.substr(4));
  }
  // If the introduction is missing, the result is empty as well and the caller stops at its own
  // assertion.
  EXPECT_TRUE(found) << intro;
  return runs;
}

// The match the excerpt describes, journaled: each run of the excerpt stands in its journal as
// consecutive lines, the runs in their order, the first at the journal's start.
TEST_F(doc_examples_journal, stands_in_the_journal_of_its_match) {
  const auto path = std::filesystem::temp_directory_path() / "phys_doc_examples.journal";
  // The bones are named as in the excerpt, Root and Hull with Turret in the second table, and so
  // differ from those of the table's unit 7.
  game().units().add(7, 0, 0, {"Root", "Hull"}, {"Turret"});
  // Started before `init`, so that the journal's opening lines, where the first run must stand,
  // cover that command too.
  ASSERT_TRUE(start_journal(parts().host, path.string().c_str(), k_journal_default_limit));
  init();
  run_ok({"create_body 1", "set_position 1 1 3 0", "assign_unit 1 7", "set_root_bone 1 Hull",
          "update 0.02"});
  // Ended before the file is read, so that what the journal has recorded is in the file.
  end_journal();
  std::vector<std::string> journal;
  {
    // The inner scope closes the stream before the file is removed; some systems refuse to delete
    // an open file.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) journal.push_back(line);
  }
  // Removed ahead of the assertions below, which may leave the test early; by now the lines are in
  // memory.
  std::filesystem::remove(path);
  const auto runs = journal_excerpt("A few lines of the journal of a match");
  ASSERT_FALSE(runs.empty());
  // The first journal line that the next run may use. If a run of 3 lines is found at index 10,
  // the next search starts at 13, which keeps the runs in order and free of overlap.
  size_t at = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::vector<std::string>& lines = runs[r];
    // Finds the whole run as consecutive lines, each equal in full, so a changed number in the
    // excerpt or in the journal's format makes the search fail.
    auto found = std::search(journal.begin() + static_cast<ptrdiff_t>(at), journal.end(),
                             lines.begin(), lines.end());
    ASSERT_TRUE(found != journal.end()) << "run " << r << " from \"" << lines.front() << "\"";
    if (r == 0) {
      EXPECT_TRUE(found == journal.begin()) << "the first run starts the journal";
    }
    at = static_cast<size_t>(found - journal.begin()) + lines.size();
  }
}

}  // namespace
}  // namespace phys

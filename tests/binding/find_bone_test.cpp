/*
 * Checks find_bone, the lookup from a unit handle and a bone name to a bone index, and the
 * commands that store its result in a body's record. Each test first builds units in the simulated
 * host memory, where the lookup follows 32-bit addresses from the unit record to the name tables.
 * Some tests then overwrite an index or a link there to show which stored value the lookup relies
 * on. The command tests send text commands and compare the binding fields left in the record, so
 * within such a test the order of the commands matters.
 */
#include "binding/find_bone.h"

#include <iterator>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/binding/binding_fixture.h"

namespace phys {
namespace {

using find_bone_test = BindingTest;
using binding_commands = BindingTest;

// The command texts below spell this handle out as 7, so the two must change together.
constexpr game::Handle k_unit = 7;

TEST_F(find_bone_test, names_compare_exactly_in_the_first_table_then_the_second) {
  // 79 characters is the longest name Units::add accepts for an 80-byte name field.
  std::string longest(79, 'n');
  // The first table holds bones 0 to 3 and the second 4 to 6. "Shared" is both 2 and 6, and the
  // expected 2 shows that the first table wins.
  add_unit(k_unit, {"Root", "Bone_Head", "Shared", longest}, {"Hand", "shared", "Shared"});
  struct Case {
    const char* name;
    int32_t bone;
    int32_t which;
  };
  const Case cases[] = {
      {"Root", 0, k_first_table},     {"Bone_Head", 1, k_first_table},
      {"Shared", 2, k_first_table},   {longest.c_str(), 3, k_first_table},
      {"Hand", 4, k_second_table},    {"shared", 5, k_second_table},
      {"root", -1, k_neither_table},  {"Roo", -1, k_neither_table},
      {"Roots", -1, k_neither_table}, {"Root ", -1, k_neither_table},
      {"", -1, k_neither_table},      {"Hands", -1, k_neither_table},
  };
  for (const Case& c : cases) {
    int32_t which = -7;
    EXPECT_EQ(find_bone(parts().host, k_unit, c.name, &which), c.bone) << c.name;
    EXPECT_EQ(which, c.which) << c.name;
    EXPECT_EQ(find_bone(parts().host, k_unit, c.name), c.bone) << c.name;
  }
  // With 80 characters, the first 79 equal bone 3's name, so a comparison that stopped at the
  // stored length would wrongly find it.
  EXPECT_EQ(find_bone(parts().host, k_unit, longest + "n"), -1);
}

TEST_F(find_bone_test, the_index_is_the_entry_own_not_its_place_in_the_table) {
  const game::UnitRecords unit = add_unit(k_unit, {"Root", "Chest"}, {"Hand"});
  // Entries of the first table are 200 bytes apart with the index at 0xA8, so this changes Chest
  // from 1 to 11; the next line changes Hand from 2 to 12.
  write_host_u32(unit.first_names + 200 + 0xA8, 11);
  write_host_u32(unit.second_names + 0xA8, 12);
  EXPECT_EQ(find_bone(parts().host, k_unit, "Chest"), 11);
  EXPECT_EQ(find_bone(parts().host, k_unit, "Hand"), 12);
}

TEST_F(find_bone_test, a_model_without_a_second_table_searches_the_first_only) {
  const game::UnitRecords unit = add_unit(k_unit, {"Root", "Chest"});
  ASSERT_EQ(unit.second_names, 0u);
  int32_t which;
  EXPECT_EQ(find_bone(parts().host, k_unit, "Chest", &which), 1);
  EXPECT_EQ(which, k_first_table);
  EXPECT_EQ(find_bone(parts().host, k_unit, "Hand", &which), -1);
  EXPECT_EQ(which, k_neither_table);
}

TEST_F(find_bone_test, a_unit_that_cannot_be_reached_has_no_bones) {
  using Links = game::UnitLinks;
  struct Case {
    const char* what;
    game::Handle unit;
    uint32_t Links::*link_to_break;  // null: none
  };
  const Case cases[] = {
      {"handle 0", 0, nullptr},
      {"a handle that names no unit", 8, nullptr},
      {"unit record without a first link", k_unit, &Links::unit_to_first_link},
      {"first link without a second link", k_unit, &Links::first_to_second_link},
      {"second link without a model", k_unit, &Links::second_link_to_model},
      {"model without name tables", k_unit, &Links::model_to_name_tables},
  };
  for (const Case& c : cases) {
    // Adding the unit again gives it fresh records, which undoes the link broken by the previous
    // case.
    add_unit(k_unit, {"Root"}, {"Hand"});
    // links() computes its addresses from the saved record addresses, not by following the chain,
    // and the 0 written there cuts the chain at that link.
    if (c.link_to_break) write_host_u32(game().units().links(k_unit).*c.link_to_break, 0);
    for (const char* name : {"Root", "Hand"}) {
      int32_t which = -7;
      EXPECT_EQ(find_bone(parts().host, c.unit, name, &which), -1) << c.what;
      EXPECT_EQ(which, k_neither_table) << c.what;
    }
  }
  add_unit(k_unit, {"Root"});
  // remove() drops only the handle; the records stay intact in the arena, so the miss has to come
  // from the handle lookup.
  game().units().remove(k_unit);
  EXPECT_EQ(find_bone(parts().host, k_unit, "Root"), -1) << "a removed unit";
}

// The binding fields of a record, compared as a whole.
struct Binding {
  HostHandle unit;
  int32_t root_bone, bound, bind_mode, bone;
  float offset[3], last_position[3];
  // Floats are compared exactly, which works because the expected values, such as 0.5 and -2.5,
  // have exact binary forms.
  bool operator==(const Binding&) const = default;
  friend void PrintTo(const Binding& b, std::ostream* out) {
    *out << "unit " << b.unit << " root_bone " << b.root_bone << " bound " << b.bound
         << " bind_mode " << b.bind_mode << " bone " << b.bone << " offset (" << b.offset[0] << ", "
         << b.offset[1] << ", " << b.offset[2] << ") last_position (" << b.last_position[0] << ", "
         << b.last_position[1] << ", " << b.last_position[2] << ")";
  }
};

// The values must follow the member order of Binding: two swapped integers would still compile.
Binding binding_of(const BodyRecord& r) {
  return {r.unit,
          r.root_bone,
          r.bound,
          r.bind_mode,
          r.bone,
          {r.offset[0], r.offset[1], r.offset[2]},
          {r.last_position[0], r.last_position[1], r.last_position[2]}};
}

TEST_F(binding_commands, set_root_bone_finds_the_name_in_the_bound_unit) {
  add_unit(k_unit, {"Root", "Chest"}, {"Hand"});
  ok("assign_unit 1 7");
  // Each miss follows a hit, so the root bone's return to 0 is visible.
  const CommandCase cases[] = {
      {"set_root_bone 1 Chest", "ok"},        {"set_root_bone 1 Hand", "ok"},
      {"set_root_bone 1 chest", "not found"}, {"set_root_bone 1 Chest", "ok"},
      {"set_root_bone 1 Head", "not found"},  {"set_root_bone 1 Chest", "ok"},
      {"set_root_bone 1", "not found"},  // no name token: an empty name, found nowhere
  };
  const int32_t root_bones[] = {1, 2, 0, 1, 0, 1, 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(run(cases[i].command), cases[i].reply) << cases[i].command;
    EXPECT_EQ(parts().bodies[1].root_bone, root_bones[i]) << cases[i].command;
  }
}

TEST_F(binding_commands, set_root_bone_without_a_live_unit_is_not_found) {
  add_unit(k_unit, {"Root", "Chest"});
  EXPECT_EQ(run("set_root_bone 1 Chest"), "not found") << "no unit assigned yet";
  ok("assign_unit 1 7");
  ok("set_root_bone 1 Chest");
  game().units().remove(k_unit);
  EXPECT_EQ(run("set_root_bone 1 Chest"), "not found") << "the unit was removed";
  EXPECT_EQ(parts().bodies[1].root_bone, 0);
}

TEST_F(binding_commands, each_command_changes_only_its_own_fields) {
  add_unit(k_unit, {"Root", "Chest"}, {"Hand"});
  // Hand is bone 0 here but 2 in unit 7, and only this unit has Foot, so the index tells which
  // unit was searched.
  add_unit(9, {"Hand", "Foot"});
  make_body(1, "1 2 3");
  BodyRecord& record = parts().bodies[1];
  // Nonzero values unlike the body's position reveal a command that clears last_position or copies
  // the position into it.
  for (int i = 0; i < 3; ++i) record.last_position[i] = 0.5f + i;
  struct Case {
    const char* command;
    Binding after;
  };
  // Rows build on each other. Foot is missing from unit 7, so the fifth row stores bone -1 yet
  // still replies "ok"; the last returns bind_mode to 0 and keeps that row's kind of leftover,
  // bone -1, along with root bone 2.
  const Case cases[] = {
      {"assign_unit 1 7", {7, 0, 1, 0, 0, {0, 0, 0}, {0.5f, 1.5f, 2.5f}}},
      {"set_root_bone 1 Hand", {7, 2, 1, 0, 0, {0, 0, 0}, {0.5f, 1.5f, 2.5f}}},
      {"set_offset 1 10 50 -2.5", {7, 2, 1, 0, 0, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
      {"assign_body_to_bone 1 9 Foot", {9, 2, 1, 1, 1, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
      {"assign_body_to_bone 1 7 Foot", {7, 2, 1, 1, -1, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
      {"assign_body_to_bone 1 9 Hand", {9, 2, 1, 1, 0, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
      {"assign_body_to_bone 1 9", {9, 2, 1, 1, -1, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
      {"assign_unit 1 9", {9, 2, 1, 0, -1, {10, 50, -2.5f}, {0.5f, 1.5f, 2.5f}}},
  };
  for (const Case& c : cases) {
    ok(c.command);
    EXPECT_EQ(binding_of(parts().bodies[1]), c.after) << c.command;
  }
  EXPECT_NE(parts().bodies[1].body, nullptr);
}

TEST_F(binding_commands, an_id_without_a_body_gets_a_record_that_only_binds) {
  add_unit(k_unit, {"Root"});
  ok("assign_body_to_bone 4 7 Root");
  ok("set_offset 5 1 2 3");
  EXPECT_EQ(parts().bodies.at(4).body, nullptr);
  EXPECT_EQ(parts().bodies.at(4).bound, 1);
  EXPECT_EQ(parts().bodies.at(5).body, nullptr);
  EXPECT_EQ(parts().bodies.at(5).offset[1], 2);
}

}  // namespace
}  // namespace phys

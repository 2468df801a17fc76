#include "binding/sync_bound_bodies.h"

#include <cmath>

#include <gtest/gtest.h>

#include "physics/ode_types.h"
#include "tests/binding/binding_fixture.h"

namespace phys {
namespace {

using sync_bound_bodies_test = BindingTest;

constexpr game::Handle k_unit = 7;
constexpr float k_tolerance = 1e-4f;
// The cosine and sine of an eighth turn: a quarter turn's quaternion components.
const float k_c = std::sqrt(0.5f);

// Height 0.5·X + 0.25·Y + 3: at game (128, 256), under world (1, y, 2), it is 131.
float sloped_terrain(float x, float y) { return 0.5f * x + 0.25f * y + 3; }

void expect_rotation(const game::BoneTransformFields& b, float x, float y, float z, float w,
                     const char* what) {
  EXPECT_NEAR(b.rx, x, 1e-6f) << what;
  EXPECT_NEAR(b.ry, y, 1e-6f) << what;
  EXPECT_NEAR(b.rz, z, 1e-6f) << what;
  EXPECT_NEAR(b.rw, w, 1e-6f) << what;
}

bool has_identity_orientation(dBodyID body) {
  const dReal* q = dBodyGetQuaternion(body);
  return q[0] == 1 && q[1] == 0 && q[2] == 0 && q[3] == 0;
}

// Offsets in game units along game X, height and game Y, and where they put the body at world
// (1, 0.5, 2) over the sloped terrain: the terrain is read under the shifted point.
struct OffsetCase {
  const char* offset;
  float x, y, height;
};
const OffsetCase k_offset_cases[] = {
    {"0 0 0", 128, 256, 64 - 131},
    {"0 50 0", 128, 256, 114 - 131},
    {"10 0 0", 138, 256, 64 - 136},
    {"0 0 10", 128, 266, 64 - 133.5f},
};

TEST_F(sync_bound_bodies_test,
       unit_mode_moves_the_unit_and_writes_height_and_rotation_to_the_root_bone) {
  game().set_terrain(sloped_terrain);
  for (const OffsetCase& c : k_offset_cases) {
    const game::UnitRecords unit = game().units().add(k_unit, -5, -6, {"Root", "Chest"}, {});
    // x and y of the root bone are the model's own and stay as they are.
    float* root = static_cast<float*>(game().arena().pointer(unit.transforms + 0x28));
    root[0] = 3;
    root[1] = 4;
    make_body(1, "1 0.5 2");
    ok("assign_unit 1 7");
    ok("set_offset 1 " + std::string(c.offset));
    sync();
    const game::Unit& moved = *game().units().find(k_unit);
    EXPECT_FLOAT_EQ(moved.x, c.x) << c.offset;
    EXPECT_FLOAT_EQ(moved.y, c.y) << c.offset;
    game::BoneTransformFields b = bone(k_unit, "Root");
    EXPECT_EQ(b.x, 3) << c.offset;
    EXPECT_EQ(b.y, 4) << c.offset;
    EXPECT_NEAR(b.z, c.height, k_tolerance) << c.offset;
    expect_rotation(b, 0, 0, 0, -1, c.offset);
    game::BoneTransformFields chest = bone(k_unit, "Chest");
    EXPECT_EQ(chest.z, 0) << "only bone 0 is written before set_root_bone";
  }
}

TEST_F(sync_bound_bodies_test, bone_mode_writes_the_whole_pose_and_leaves_the_unit) {
  game().set_terrain(sloped_terrain);
  for (const OffsetCase& c : k_offset_cases) {
    game().units().add(k_unit, -5, -6, {"Root", "Chest"}, {});
    make_body(1, "1 0.5 2");
    ok("assign_body_to_bone 1 7 Chest");
    ok("set_offset 1 " + std::string(c.offset));
    uint64_t moves = game().units().unit_moves;
    sync();
    game::BoneTransformFields b = bone(k_unit, "Chest");
    EXPECT_NEAR(b.x, c.x, k_tolerance) << c.offset;
    EXPECT_NEAR(b.y, c.y, k_tolerance) << c.offset;
    EXPECT_NEAR(b.z, c.height, k_tolerance) << c.offset;
    expect_rotation(b, 0, 0, 0, -1, c.offset);
    EXPECT_EQ(bone(k_unit, "Root").z, 0) << c.offset;
    EXPECT_EQ(game().units().unit_moves, moves) << c.offset;
    EXPECT_EQ(game().units().find(k_unit)->x, -5) << c.offset;
  }
}

// A terrain height the game gives as infinite or NaN is read as 0, as the ground reads it: the bone
// gets the body's height above 0, never a value that is not finite.
TEST_F(sync_bound_bodies_test, a_terrain_height_that_is_not_finite_is_read_as_0) {
  for (float height : {-INFINITY, INFINITY, NAN}) {
    game().set_terrain([height](float, float) { return height; });
    game().units().add(k_unit, -5, -6, {"Root", "Chest"}, {});
    make_body(1, "1 0.5 2");
    ok("assign_body_to_bone 1 7 Chest");
    sync();
    EXPECT_FLOAT_EQ(bone(k_unit, "Chest").z, 64) << height;
  }
}

TEST_F(sync_bound_bodies_test, the_rotation_is_written_in_game_axes_with_w_negated) {
  struct Case {
    const char* what;
    float w, x, y, z;      // ODE's quaternion, world axes
    float bx, by, bz, bw;  // the bone's rotation, game axes
  };
  const Case cases[] = {
      {"quarter turn about world Y", k_c, 0, k_c, 0, 0, 0, k_c, -k_c},
      {"quarter turn about world X", k_c, k_c, 0, 0, k_c, 0, 0, -k_c},
      {"quarter turn about world Z", k_c, 0, 0, k_c, 0, k_c, 0, -k_c},
  };
  add_unit(k_unit, {"Root", "Chest"});
  for (const Case& t : cases) {
    make_body(1, "1 0.5 2");
    ok("assign_unit 1 7");
    make_body(2, "1 0.5 2");
    ok("assign_body_to_bone 2 7 Chest");
    set_quaternion(1, t.w, t.x, t.y, t.z);
    set_quaternion(2, t.w, t.x, t.y, t.z);
    sync();
    expect_rotation(bone(k_unit, "Root"), t.bx, t.by, t.bz, t.bw, t.what);
    expect_rotation(bone(k_unit, "Chest"), t.bx, t.by, t.bz, t.bw, t.what);
  }
}

TEST_F(sync_bound_bodies_test, set_root_bone_chooses_the_bone_that_takes_the_height) {
  add_unit(k_unit, {"Root", "Chest"}, {"Hand"});
  make_body(1, "0 1 0");
  ok("assign_unit 1 7");
  ok("set_root_bone 1 Hand");
  sync();
  EXPECT_FLOAT_EQ(bone(k_unit, "Hand").z, 128);
  EXPECT_EQ(bone(k_unit, "Root").z, 0);
}

// "assign_unit" keeps the root bone: one chosen on a six-bone model names no bone of a one-bone
// model, and is not written past that model's transforms into whatever lies behind them.
TEST_F(sync_bound_bodies_test, a_root_bone_from_another_model_is_not_written_past_the_transforms) {
  add_unit(k_unit, {"Root", "Chest", "Neck", "Head", "Arm"}, {"Hand"});
  const game::UnitRecords small = add_unit(8, {"Root"});
  make_body(1, "1 1 0");
  ok("assign_unit 1 7");
  ok("set_root_bone 1 Hand");
  ok("assign_unit 1 8");
  std::vector<uint8_t> behind = bytes(small.transforms + 80, 6 * 80);
  sync();
  EXPECT_EQ(bytes(small.transforms + 80, 6 * 80), behind);
  EXPECT_EQ(bone(8, "Root").z, 0) << "bone 0 is not the root bone either";
  EXPECT_FLOAT_EQ(game().units().find(8)->x, 128) << "the unit itself is still placed";
}

// A model need not name every bone, so the indices its tables name may go past the number of
// names; those are its own bones and are written. Only a root bone kept from another unit's model
// is held to the number of bones the new model names, the one check that can tell it lies past
// that model's transforms.
TEST_F(sync_bound_bodies_test, a_models_own_bones_past_its_name_count_are_written) {
  // Root at 0, Hand at 3: two names, four transforms.
  const std::vector<std::string> sparse = {"Root", "", "", "Hand"};
  add_unit(k_unit, sparse);
  add_unit(8, sparse);
  make_body(1, "0 1 0");
  ok("assign_unit 1 7");
  ok("set_root_bone 1 Hand");
  make_body(2, "1 0.5 2");
  ok("assign_body_to_bone 2 8 Hand");
  sync();
  EXPECT_FLOAT_EQ(bone(k_unit, "Hand").z, 128) << "unit mode's root bone";
  EXPECT_EQ(bone(k_unit, "Root").z, 0);
  EXPECT_FLOAT_EQ(bone(8, "Hand").x, 128) << "bone mode";
  EXPECT_FLOAT_EQ(bone(8, "Hand").z, 64) << "bone mode";
}

TEST_F(sync_bound_bodies_test, a_root_bone_kept_from_another_model_is_held_to_its_name_count) {
  struct Case {
    const char* what;
    std::vector<std::string> first_model, second_model;
    const char* root;
    uint32_t index;  // the root bone's index
    bool written;    // into the second unit's bone at that index
  };
  const Case cases[] = {
      {"an index below the second model's name count",
       {"Root", "Chest"},
       {"Root", "Arm"},
       "Chest",
       1,
       true},
      {"an index past it, although the second model has that bone",
       {"Root", "", "", "Hand"},
       {"Root", "", "", "Hand"},
       "Hand",
       3,
       false},
      {"an index past it, of a model with fewer bones",
       {"Root", "", "", "Hand"},
       {"Root", "Arm"},
       "Hand",
       3,
       false},
  };
  for (const Case& c : cases) {
    add_unit(k_unit, c.first_model);
    const game::UnitRecords second = add_unit(8, c.second_model);
    make_body(1, "1 1 0");
    ok("assign_unit 1 7");
    ok("set_root_bone 1 " + std::string(c.root));
    ok("assign_unit 1 8");
    std::vector<uint8_t> before = bytes(second.transforms + c.index * 80, 80);
    sync();
    if (c.written) {
      EXPECT_NE(bytes(second.transforms + c.index * 80, 80), before) << c.what;
    } else {
      EXPECT_EQ(bytes(second.transforms + c.index * 80, 80), before) << c.what;
    }
    EXPECT_FLOAT_EQ(game().units().find(8)->x, 128) << c.what << ": the unit is still placed";
  }
}

// A unit-bound body at rest costs no host call and keeps its rotation even when frozen; the
// distance is measured in three dimensions from where the unit was last placed.
TEST_F(sync_bound_bodies_test, a_unit_bound_body_that_moved_0_001_or_less_is_left_alone) {
  struct Case {
    const char* position;  // the body starts at the origin, which is its last position
    bool synchronised;
  };
  const Case cases[] = {
      {"0 0 0", false},
      {"0.0009 0 0", false},
      {"0.001 0 0", false},  // exactly the limit: sqrt(d * d) is d in floating point
      {"0 0 -0.001", false},
      {"0 0.0007 -0.0007", false},
      {"0.0006 0.0006 0.0006", true},
      {"0 -0.0011 0", true},
  };
  for (const Case& t : cases) {
    const game::UnitRecords unit = game().units().add(k_unit, -5, -6, {"Root"}, {});
    make_body(1, t.position);
    ok("assign_unit 1 7");
    ok("freeze_rotations 1 1");
    set_quaternion(1, k_c, 0, k_c, 0);
    std::vector<uint8_t> before = bytes(unit.transforms, 80);
    uint64_t calls = host_calls();
    sync();
    const game::Unit& moved = *game().units().find(k_unit);
    if (t.synchronised) {
      EXPECT_GT(host_calls(), calls) << t.position;
      EXPECT_NE(moved.x, -5) << t.position;
      EXPECT_TRUE(has_identity_orientation(parts().bodies[1].body)) << t.position;
    } else {
      EXPECT_EQ(host_calls(), calls) << t.position;
      EXPECT_EQ(moved.x, -5) << t.position;
      EXPECT_EQ(bytes(unit.transforms, 80), before) << t.position;
      EXPECT_FALSE(has_identity_orientation(parts().bodies[1].body)) << t.position;
    }
  }
}

TEST_F(sync_bound_bodies_test, the_distance_is_counted_from_the_last_placement_not_the_last_step) {
  add_unit(k_unit, {"Root"});
  make_body(1, "0 0 0");
  ok("assign_unit 1 7");
  ok("set_position 1 0.0006 0 0");
  sync();
  EXPECT_EQ(game().units().find(k_unit)->x, 0);
  ok("set_position 1 0.0012 0 0");
  sync();
  EXPECT_FLOAT_EQ(game().units().find(k_unit)->x, 0.0012f * 128);
  EXPECT_FLOAT_EQ(parts().bodies[1].last_position[0], 0.0012f);
  uint64_t calls = host_calls();
  sync();
  EXPECT_EQ(host_calls(), calls);
}

TEST_F(sync_bound_bodies_test, frozen_bodies_not_bound_to_a_unit_are_reset_in_every_step) {
  struct Case {
    const char* binding;  // empty: unbound
    bool reset;
  };
  const Case cases[] = {
      {"", true},
      {"assign_body_to_bone 1 7 Chest", true},
      {"assign_body_to_bone 1 7 NoSuchBone", true},
      {"assign_unit 1 7", false},  // at rest at the origin
  };
  add_unit(k_unit, {"Root", "Chest"});
  for (const Case& t : cases) {
    make_body(1, "0 0 0");
    if (*t.binding) ok(t.binding);
    ok("freeze_rotations 1 1");
    for (int step = 0; step < 2; ++step) {
      set_quaternion(1, k_c, 0, k_c, 0);
      sync();
      EXPECT_EQ(has_identity_orientation(parts().bodies[1].body), t.reset) << t.binding;
    }
  }
}

TEST_F(sync_bound_bodies_test, a_bone_bound_body_is_written_in_every_step) {
  add_unit(k_unit, {"Root"});
  make_body(1, "0 0 0");
  ok("assign_body_to_bone 1 7 Root");
  sync();
  ok("set_position 1 0.0001 0 0");
  sync();
  EXPECT_FLOAT_EQ(bone(k_unit, "Root").x, 0.0001f * 128);
}

TEST_F(sync_bound_bodies_test, an_unknown_bone_is_never_written) {
  const game::UnitRecords unit = add_unit(k_unit, {"Root", "Chest"}, {"Hand"});
  make_body(1, "1 1 1");
  ok("assign_body_to_bone 1 7 NoSuchBone");
  // Everything of the unit's records from the name tables to the end of the transforms,
  // so also the 80 bytes in front of the transforms where bone -1 would lie.
  uint32_t start = unit.name_tables;
  size_t size = unit.transforms + 3 * 80 - start;
  std::vector<uint8_t> before = bytes(start, size);
  sync();
  EXPECT_EQ(bytes(start, size), before);
  EXPECT_EQ(parts().bodies[1].bound, 1);
  EXPECT_EQ(parts().bodies[1].bone, -1);
}

// A unit that the host no longer knows, or whose records lack a link, is neither moved nor
// written; a unit-bound one keeps its last position and is placed once it can be reached again.
TEST_F(sync_bound_bodies_test, a_unit_that_cannot_be_reached_is_left_alone) {
  using Links = game::UnitLinks;
  const uint32_t Links::*links[] = {&Links::unit_to_first_link, &Links::first_to_second_link,
                                    &Links::second_link_to_model, &Links::model_to_transforms};
  for (const char* binding : {"assign_unit 1 7", "assign_body_to_bone 1 7 Root"}) {
    for (size_t i = 0; i < std::size(links); ++i) {
      SCOPED_TRACE(testing::Message() << binding << ", link " << i << " broken");
      const uint32_t Links::*link = links[i];
      const game::UnitRecords unit = game().units().add(k_unit, -5, -6, {"Root"}, {});
      uint32_t at = game().units().links(k_unit).*link;
      uint32_t kept;
      std::memcpy(&kept, game().arena().pointer(at), sizeof kept);
      make_body(1, "1 1 1");
      ok(binding);
      write_host_u32(at, 0);
      ok("freeze_rotations 1 1");
      set_quaternion(1, k_c, 0, k_c, 0);
      std::vector<uint8_t> before = bytes(unit.transforms, 80);
      sync();
      EXPECT_EQ(game().units().find(k_unit)->x, -5) << binding;
      EXPECT_EQ(bytes(unit.transforms, 80), before) << binding;
      EXPECT_EQ(parts().bodies[1].last_position[0], 0) << binding;
      EXPECT_TRUE(has_identity_orientation(parts().bodies[1].body))
          << "the body is still turned back";
      write_host_u32(at, kept);
      sync();
      EXPECT_FLOAT_EQ(bone(k_unit, "Root").z, 128) << binding;
    }
  }
  for (const char* binding :
       {"assign_unit 1 7", "assign_unit 1 0", "assign_body_to_bone 1 7 Root"}) {
    const game::UnitRecords unit = game().units().add(k_unit, -5, -6, {"Root"}, {});
    make_body(1, "1 1 1");
    ok(binding);
    game().units().remove(k_unit);
    std::vector<uint8_t> before = bytes(unit.transforms, 80);
    uint64_t moves = game().units().unit_moves;
    sync();
    EXPECT_EQ(game().units().unit_moves, moves) << binding << " of a removed unit";
    EXPECT_EQ(bytes(unit.transforms, 80), before) << binding << " of a removed unit";
  }
}

// A body that has left the world bound, or whose state is no longer finite, hands the game no
// coordinate: its unit and bone keep what they were last given until the body is back inside.
TEST_F(sync_bound_bodies_test, a_body_outside_the_world_bound_moves_nothing) {
  const float inf = INFINITY, nan = NAN;
  struct Case {
    const char* what;
    dReal position[3];
  };
  const Case cases[] = {
      {"beyond the bound along x", {2e5f, 1, 1}},
      {"beyond the bound below", {1, -2e5f, 1}},
      {"infinite", {inf, 1, 1}},
      {"not a number", {1, nan, 1}},
  };
  for (const char* binding : {"assign_unit 1 7", "assign_body_to_bone 1 7 Root"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << binding << ", " << c.what);
      const game::UnitRecords unit = game().units().add(k_unit, -5, -6, {"Root"}, {});
      make_body(1, "0 0 0");
      ok(binding);
      dBodySetPosition(parts().bodies[1].body, c.position[0], c.position[1], c.position[2]);
      std::vector<uint8_t> before = bytes(unit.transforms, 80);
      uint64_t moves = game().units().unit_moves;
      sync();
      EXPECT_EQ(game().units().unit_moves, moves);
      EXPECT_EQ(bytes(unit.transforms, 80), before);
      EXPECT_EQ(parts().bodies[1].last_position[0], 0);
      ok("set_position 1 0 1 0");
      sync();
      EXPECT_FLOAT_EQ(bone(k_unit, "Root").z, 128) << "back inside, the body is synchronised";
    }
  }
}

TEST_F(sync_bound_bodies_test, records_without_a_body_make_no_call) {
  add_unit(k_unit, {"Root"});
  ok("assign_unit 4 7");
  ok("assign_body_to_bone 5 7 Root");
  parts().bodies[6].freeze_rotation = true;
  make_body(2, "1 1 1");
  ok("assign_unit 2 7");
  ok("remove_body 2");
  uint64_t calls = host_calls();
  EXPECT_EQ(run("update 0.02"), "ok");
  EXPECT_EQ(host_calls(), calls);
  EXPECT_FALSE(parts().bodies.count(2));
}

// Bodies are synchronised in increasing id order, whatever order they were made in.
TEST_F(sync_bound_bodies_test, two_bodies_on_one_bone_the_higher_id_wins) {
  add_unit(k_unit, {"Root"});
  make_body(2, "2 0 0");
  make_body(-5, "-5 0 0");
  make_body(1, "1 0 0");
  ok("assign_body_to_bone 2 7 Root");
  ok("assign_body_to_bone -5 7 Root");
  ok("assign_body_to_bone 1 7 Root");
  sync();
  EXPECT_FLOAT_EQ(bone(k_unit, "Root").x, 128.0f * 2);
}

}  // namespace
}  // namespace phys

// The caps on what a world holds and the per-step budgets of the collide pass. The caps are
// lowered on the test's own context, so that reaching one takes a few commands; the figures the
// plug-in ships with are checked where they are cheap to reach.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

using object_caps = BodyTest;

// Each kind: the commands that fill the world up to a cap of 3 (re-used ids and leftovers count),
// the command then refused, and one that makes room again where the kind has one.
struct CapCase {
  const char* kind;
  size_t WorldLimits::*cap;
  std::vector<std::string> fill;
  std::string refused;
  std::string make_room;  // empty when nothing frees the kind before "init"
};

TEST_F(object_caps, each_cap_refuses_with_no_memory_and_the_world_goes_on_stepping) {
  const CapCase cases[] = {
      {"bodies",
       &WorldLimits::bodies,
       {"create_body 1", "create_body 1"},
       "create_body 3",
       "remove_body 1"},
      {"geoms",
       &WorldLimits::geoms,
       {"create_body 1", "set_shape_box 1 1 1 1", "set_shape_sphere 1 1",
        "create_geom_box 7 1 1 1"},
       "create_geom_box 8 1 1 1",
       "remove_geom 7"},
      {"geoms left by a removed body",
       &WorldLimits::geoms,
       {"create_body 1", "set_shape_box 1 1 1 1", "set_shape_sphere 1 1", "remove_body 1",
        "create_body 1", "set_shape_capsule 1 0.5 1"},
       "set_shape_box 1 1 1 1",
       ""},
      {"rays",
       &WorldLimits::rays,
       {"create_ray 1 0 5 0 0 -1 0 10", "create_ray 1 0 5 0 0 -1 0 10",
        "create_ray 2 0 5 0 0 -1 0 10"},
       "create_ray 3 0 5 0 0 -1 0 10",
       "remove_ray 2"},
      {"joints",
       &WorldLimits::joints,
       {"create_body 1", "create_body 2", "create_ball_joint 1 2", "create_ball_joint 1 0",
        "create_ball_joint 0 2"},
       "create_ball_joint 2 1",
       ""},
      {"callbacks",
       &WorldLimits::callbacks,
       {"register_on_collision 5", "register_on_collision 5", "register_on_collision 6"},
       "register_on_collision 7",
       ""},
  };
  for (const CapCase& c : cases) {
    ok("init");
    make_body(20, 0, 2, 0);  // a body without a shape that goes on falling
    parts().limits.*c.cap = 3;
    for (const std::string& command : c.fill) {
      ASSERT_EQ(run(command), "ok") << c.kind << ": " << command;
    }
    ok("update 0.02");
    float y = position(20)[1];
    EXPECT_EQ(run(c.refused), "no memory") << c.kind;
    EXPECT_EQ(run(c.refused), "no memory") << c.kind << ", again";
    ok("update 0.02");
    EXPECT_LT(position(20)[1], y) << c.kind << ": the world steps on";
    if (!c.make_room.empty()) {
      ok(c.make_room);
      EXPECT_EQ(run(c.refused), "ok") << c.kind << " after " << c.make_room;
    }
    ok("init");
    EXPECT_NE(run(c.refused), "no memory") << c.kind << ": the counts are the current world's";
  }
}

// Each trimesh geom builds a collision tree of its own: the triangles of all of them are capped.
TEST_F(object_caps, trimesh_geoms_stop_at_their_triangles_and_give_them_back_when_removed) {
  std::string mesh =
      run("load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvn 0 1 0\n"
          "f 1//1 3//1 2//1\nf 2//1 3//1 4//1");
  parts().limits.trimesh_triangles = 5;
  const CommandCase cases[] = {
      {"create_geom_trimesh 1 ", "ok"},        {"create_geom_trimesh 1 ", "ok"},  // re-used id
      {"create_geom_trimesh 2 ", "no memory"}, {"remove_geom 1", "ok"},
      {"create_geom_trimesh 2 ", "ok"},        {"update 0.02", "ok"},
  };
  for (const CommandCase& c : cases) {
    std::string command = c.command;
    if (command.back() == ' ') command += mesh;
    EXPECT_EQ(run(command), c.reply) << command;
  }
  EXPECT_EQ(parts().trimesh_triangles, 4u);
  ok("init");
  EXPECT_EQ(parts().trimesh_triangles, 0u);
}

// A callback that registers itself again would grow the list on every contact, and every contact
// runs the whole list: the list stops at its cap, and each step costs at most the cap's calls per
// recorded contact.
TEST_F(object_caps, a_callback_that_registers_itself_stops_at_the_cap) {
  ok("create_geom_box 1 20 1 20");
  ok("set_geom_position 1 0 -0.5 0");
  make_body(1, 0, 0.45f, 0);  // sunk 0.05 into the box: a contact deeper than 0.01 every step
  ok("set_shape_box 1 1 1 1");
  ok("register_on_collision 5");
  game().add_callback_line(5, "phys: register_on_collision 5");
  size_t refused = 0, calls = 0;
  game().on_result = [&](int depth, std::string_view, std::string_view result) {
    if (depth == 0) return;
    ++calls;
    if (result == "no memory") ++refused;
  };
  for (int i = 0; i < 12; ++i) {
    ok("set_position 1 0 0.45 0");  // sunk again: one recorded contact every step
    ok("update 0.02");
  }
  EXPECT_EQ(parts().triggers.size(), k_world_limits.callbacks);
  EXPECT_GT(refused, 0u);
  EXPECT_LE(calls, 12 * k_world_limits.callbacks);
}

// A pile of bodies in one spot: every pair touches, with up to 8 contacts each. The step goes on
// within its budgets, with one line for each budget it used up.
TEST_F(object_caps, a_pile_in_one_spot_steps_within_the_budgets_with_one_line_each) {
  parts().limits.step_pairs = 300;
  parts().limits.step_contacts = 1000;
  for (int id = 1; id <= 40; ++id) {  // 780 pairs
    ok("create_body " + std::to_string(id));
    ok("set_shape_box " + std::to_string(id) + " 1 1 1");
  }
  diagnostics();
  ok("update 0.02");
  EXPECT_EQ(parts().step_budget.pairs.used, 300u);
  EXPECT_EQ(parts().step_budget.contacts.used, 1000u);
  std::string lines = diagnostics();
  EXPECT_EQ(lines,
            "[PHYSICS] update: 1000 contact joints made, the most a step takes; the step goes on "
            "with fewer contacts\n"
            "[PHYSICS] update: 300 pairs collided, the most a step takes; the rest are skipped\n");
  ok("update 0.02");
  EXPECT_EQ(count_of(diagnostics(), "\n"), 2u) << "one line each per step";
  for (int id = 1; id <= 40; ++id) {
    for (float v : position(id)) EXPECT_TRUE(std::isfinite(v)) << id;
  }
}

// The budgets grow with the world: a world of many bodies resting on a floor, four contacts each,
// keeps every contact beyond the budgets' floors (10,000 boxes at the body cap need 40,000).
TEST_F(object_caps, the_budgets_grow_with_the_bodies_so_a_floor_of_boxes_keeps_its_contacts) {
  parts().limits.step_pairs = 20;
  parts().limits.step_contacts = 40;
  ok("create_geom_box 1 100 1 100");
  ok("set_geom_position 1 0 -0.5 0");
  for (int id = 1; id <= 50; ++id) {  // 50 boxes side by side: 50 pairs, 200 contacts
    std::string body = std::to_string(id);
    ok("create_body " + body);
    ok("set_shape_box " + body + " 1 1 1");
    ok("set_position " + body + " " + std::to_string(2 * (id % 10) - 10) + " 0.6 " +
       std::to_string(2 * (id / 10) - 10));
  }
  diagnostics();
  for (int step = 0; step < 50; ++step) ok("update 0.02");
  EXPECT_EQ(diagnostics(), "") << "no budget was used up";
  for (int id = 1; id <= 50; ++id) EXPECT_NEAR(position(id)[1], 0.5f, 0.01f) << id << " rests";
}

// The library's cap counts the meshes of the current world, each for 16 bytes a vertex, 28 a
// triangle and 128 for the record, and the normal lines it reads for 16 bytes each.
TEST_F(object_caps, the_mesh_library_refuses_a_mesh_beyond_its_bytes_with_minus_1) {
  const std::string mesh = "load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 3//1 2//1";
  ASSERT_EQ(run(mesh), "0");
  size_t one = parts().meshes.bytes();
  EXPECT_EQ(one, 128u + 3 * 16 + 28);
  parts().limits.mesh_bytes = 2 * one + 16;  // the second load needs room for its normal line too
  EXPECT_EQ(run(mesh), "1");
  diagnostics();
  EXPECT_EQ(run(mesh), "-1");
  EXPECT_NE(diagnostics().find("[PHYSICS] load_trimesh failed: the mesh library is full ("),
            std::string::npos);
  ok("init");
  EXPECT_EQ(run(mesh), "2") << "init retires the meshes, and the count starts again";
  EXPECT_EQ(parts().meshes.bytes(), one);
}

}  // namespace
}  // namespace phys

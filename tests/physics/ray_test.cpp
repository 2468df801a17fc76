/*
 * Exercises rays through text commands: a test builds boxes, trimeshes or a ground, creates a ray,
 * asks for its hit and compares the reply as text with six decimals. Where the printed
 * "ray_last_col" lines matter too, diagnostics() is called first to drain earlier output, so that
 * only the lines of the ray test under check are read. Other tests look behind the replies, at the
 * ignore list, the remembered ray and the number of geoms in the space. The last two run rays
 * inside "update", where collision callbacks send commands of their own.
 */
#include "physics/ray_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/ray_fixture.h"

namespace phys {
namespace {

using rays = RayTest;

// A cube of side 2 for body `id`, centred at (x, y, z).
struct Box {
  int id;
  float x, y, z;
};

// Cubes have side 2, so a near face lies 1 from the centre: the box at x = -5 is met at -6 from
// the left, and the one at 5 at 6 from the right. A ray from -10 of length 8.5 ends at -1.5, short
// of the face at -1. A contact at exactly (0, 0, 0) counts as none and prints no line, so the box
// at 5 behind it answers with its face at 4.
TEST_F(rays, a_test_answers_the_nearest_hit_on_the_ray_whatever_the_pair_order) {
  const struct {
    const char* name;
    std::vector<Box> boxes;
    const char* ray;
    const char* reply;
    // Expected "ray_last_col" lines: one for each accepted pair, so two boxes on the ray give 2
    // although the reply names only the nearer one.
    int lines;
  } cases[] = {
      {"one box: its near face",
       {{1, 0, 0, 0}},
       "create_ray 1 -10 0.5 0 1 0 0 100",
       "-1.000000 0.500000 0.000000",
       1},
      {"two boxes, along +x: the first",
       {{1, -5, 0, 0}, {2, 5, 0, 0}},
       "create_ray 1 -10 0.5 0 1 0 0 100",
       "-6.000000 0.500000 0.000000",
       2},
      {"two boxes, along -x: the first",
       {{1, -5, 0, 0}, {2, 5, 0, 0}},
       "create_ray 1 10 0.5 0 -1 0 0 100",
       "6.000000 0.500000 0.000000",
       2},
      {"direction not unit length",
       {{1, 0, 0, 0}},
       "create_ray 1 0 0.5 -10 0 0 3 100",
       "0.000000 0.500000 -1.000000",
       1},
      {"tiny direction",
       {{1, 0, 0, 0}},
       "create_ray 1 0 0.5 -10 0 0 1e-45 100",
       "0.000000 0.500000 -1.000000",
       1},
      {"ends short of the box", {{1, 0, 0, 0}}, "create_ray 1 -10 0.5 0 1 0 0 8.5", "no col", 0},
      {"points away from the box",
       {{1, 0, 0, 0}},
       "create_ray 1 -10 0.5 0 -1 0 0 100",
       "no col",
       0},
      {"only contact at the world origin",
       {{1, 1, 0, 0}},
       "create_ray 1 -5 0 0 1 0 0 100",
       "no col",
       0},
      {"origin contact, a box behind it",
       {{1, 1, 0, 0}, {2, 5, 0, 0}},
       "create_ray 1 -5 0 0 1 0 0 100",
       "4.000000 0.000000 0.000000",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty world, as the ids repeat and boxes of the case before would still
    // be in the ray's way.
    ASSERT_EQ(run("init"), "ok");
    for (const Box& b : c.boxes) box_body(b.id, b.x, b.y, b.z, 2);
    ok(c.ray);
    diagnostics();
    EXPECT_EQ(hit(1), c.reply);
    EXPECT_EQ(ray_lines(), c.lines);
  }
}

TEST_F(rays, each_accepted_pair_prints_its_own_nearest_contact) {
  box_body(1, -5, 0, 0, 2);
  box_body(2, 5, 0, 0, 2);
  ray(1, -10, 0.5f, 0, 1, 0, 0, 100);
  diagnostics();
  EXPECT_EQ(hit(1), "-6.000000 0.500000 0.000000");
  // Both lines are searched for separately, so the test does not depend on the order in which the
  // pairs are met.
  std::string lines = diagnostics();
  EXPECT_NE(lines.find("ray_last_col -6.000000 0.500000 0.000000\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("ray_last_col 4.000000 0.500000 0.000000\n"), std::string::npos) << lines;
}

TEST_F(rays, ignored_shapes_pass_through_until_a_new_shape_or_the_last_removal) {
  box_body(1, -5, 0, 0, 2);
  box_body(2, 5, 0, 0, 2);
  ray(1, -10, 0.5f, 0, 1, 0, 0, 100);
  // The near faces of the two boxes: -5 - 1 = -6 and 5 - 1 = 4. The answer 4 therefore shows that
  // the ray went through body 1.
  const char* near = "-6.000000 0.500000 0.000000";
  const char* far = "4.000000 0.500000 0.000000";
  const CommandCase steps[] = {
      {"add_ignore_body_by_rays 1", "ok"},
      {"test_ray_against_world 1", far},
      {"add_ignore_body_by_rays 1", "ok"},
      {"remove_ignore_body_by_rays 1", "ok"},
      {"test_ray_against_world 1", far},
      {"remove_ignore_body_by_rays 1", "ok"},
      {"test_ray_against_world 1", near},
      {"remove_ignore_body_by_rays 1", "ok"},
      {"add_ignore_body_by_rays 1", "ok"},
      {"add_ignore_body_by_rays 2", "ok"},
      {"test_ray_against_world 1", "no col"},
      // The list holds the earlier shape; the body's new one is hit again.
      {"set_shape_box 1 2 2 2", "ok"},
      {"test_ray_against_world 1", near},
  };
  // The steps build on each other. Two adds need two removals before body 1 is hit again, and a
  // third removal answers "ok" without leaving a debt: one later add is enough to ignore the body.
  for (const CommandCase& c : steps) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

TEST_F(rays, ignore_commands_for_what_is_not_there_change_nothing) {
  make_body(3);  // a body without a shape
  ok("create_geom_box 5 2 2 2");
  // Puts one entry in the list, so that a command wrongly clearing or removing something would
  // show in the comparison at the end.
  ok("add_ignore_geom_by_rays 5");
  const std::vector<dGeomID> before = parts().ray_ignore;
  const CommandCase cases[] = {
      {"add_ignore_body_by_rays 9", "not found"}, {"remove_ignore_body_by_rays 9", "not found"},
      {"add_ignore_body_by_rays 3", "not found"}, {"remove_ignore_body_by_rays 3", "not found"},
      {"add_ignore_geom_by_rays 9", "not found"}, {"remove_ignore_geom_by_rays 9", "not found"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // A geom that exists but was never added.
  ok("create_geom_box 6 2 2 2");
  ok("remove_ignore_geom_by_rays 6");
  EXPECT_EQ(parts().ray_ignore, before);
}

TEST_F(rays, static_geoms_are_ignored_by_their_geom_id) {
  ok("create_geom_box 5 2 2 2");
  ok("set_geom_position 5 -5 0 0");
  box_body(2, 5, 0, 0, 2);
  ray(1, -10, 0.5f, 0, 1, 0, 0, 100);
  ok("add_ignore_geom_by_rays 5");
  // Geom 5 spans x from -6 to -4 and stands in front of body 2. Ignored, it lets the ray through
  // to the face at 4; taken off the list, it answers at -6 again.
  EXPECT_EQ(hit(1), "4.000000 0.500000 0.000000");
  ok("remove_ignore_geom_by_rays 5");
  EXPECT_EQ(hit(1), "-6.000000 0.500000 0.000000");
}

TEST_F(rays, destroyed_geoms_leave_the_ignore_list_and_the_test_state) {
  ok("create_geom_box 5 2 2 2");
  ok("add_ignore_geom_by_rays 5");
  ok("add_ignore_geom_by_rays 5");
  // The geom was added twice, and removing it must drop both entries. The list holds dGeomID
  // handles, and a stale one could match a later geom that gets the same address.
  ok("remove_geom 5");
  EXPECT_TRUE(parts().ray_ignore.empty());
  // A new box, quite possibly at the freed address, is hit.
  ok("create_geom_box 6 2 2 2");
  ray(1, -10, 0.5f, 0, 1, 0, 0, 100);
  EXPECT_EQ(hit(1), "-1.000000 0.500000 0.000000");
  // The test state keeps the handle of the last ray tested after the reply. Removing that ray must
  // reset it, or it would point to a destroyed geom.
  ASSERT_NE(parts().ray_test.ray, nullptr);
  ok("remove_ray 1");
  EXPECT_EQ(parts().ray_test.ray, nullptr);
  EXPECT_EQ(hit(1), "no col");

  ok("add_ignore_geom_by_rays 6");
  ASSERT_EQ(run("init"), "ok");
  EXPECT_TRUE(parts().ray_ignore.empty());
}

// Besides zero and negative values this covers nan, inf and 1e39, which is beyond the largest
// float of about 3.4e38.
TEST_F(rays, create_ray_refuses_a_zero_direction_and_a_length_that_is_not_positive) {
  const CommandCase cases[] = {
      {"create_ray 1 0 0 0 0 0 0 10", "bad value"},   {"create_ray 1 0 0 0 0 1 0 0", "bad value"},
      {"create_ray 1 0 0 0 0 1 0 -1", "bad value"},   {"create_ray 1 0 0 0 0 nan 0 1", "bad value"},
      {"create_ray 1 0 0 0 0 1e39 0 1", "bad value"}, {"create_ray 1 0 0 0 0 1 0 inf", "bad value"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  EXPECT_TRUE(parts().rays.empty());
  // A refusal must come before anything is left behind: neither an entry under the id nor a geom
  // in the space.
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 0);
}

TEST_F(rays, reusing_an_id_leaves_the_earlier_ray_in_the_space) {
  box_body(1, 0, 0, 0, 2);
  ray(1, -10, 0.5f, 0, 1, 0, 0, 100);
  ray(1, 10, 0.5f, 0, -1, 0, 0, 100);
  EXPECT_EQ(hit(1), "1.000000 0.500000 0.000000");
  // The box and both rays. The id now leads to the second ray only, which comes from x = 10 and
  // meets the face at 1.
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 3);
  const CommandCase cases[] = {
      {"remove_ray 1", "ok"},
      {"remove_ray 1", "ok"},
      {"remove_ray 7", "ok"},
      {"test_ray_against_world 1", "no col"},
      {"test_ray_against_world 7", "no col"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // The box and the first ray remain: "remove_ray 1" took out the ray the id stood for, and
  // repeating it is answered "ok" but does not reach the earlier one.
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 2);
}

// Ten parallel squares one unit apart, from y = 1 to y = 10, each as two triangles.
std::string stacked_squares_text() {
  std::string text = "vn 0 1 0\n";
  for (int layer = 0; layer < 10; ++layer) {
    std::string y = std::to_string(1 + layer);
    text += "v -1 " + y + " -1\nv 1 " + y + " -1\nv 1 " + y + " 1\nv -1 " + y + " 1\n";
  }
  for (int layer = 0; layer < 10; ++layer) {
    // Vertex numbers in the text start at 1 and run on through all layers, four to a layer: layer
    // 3 starts at 13.
    int a = layer * 4 + 1;
    auto v = [&](int k) { return std::to_string(a + k); };
    // The corners go 1, 3, 2 and then 1, 4, 3, so both triangles are wound to face +y like the one
    // normal, which only the first corner names.
    text += "f " + v(0) + "//1 " + v(2) + " " + v(1) + "\n";
    text += "f " + v(0) + "//1 " + v(3) + " " + v(2) + "\n";
  }
  return text;
}

TEST_F(rays, a_trimesh_answers_its_nearest_triangle_past_eight_hits) {
  ASSERT_EQ(run("load_trimesh " + stacked_squares_text()), "0");
  ok("create_geom_trimesh 4 0");
  // From below and from above: the nearest square either way, of the ten triangles crossed.
  ray(1, 0.3f, -5, 0.6f, 0, 1, 0, 100);
  ray(2, 0.3f, 50, 0.6f, 0, -1, 0, 100);
  diagnostics();
  EXPECT_EQ(hit(1), "0.300000 1.000000 0.600000");
  EXPECT_EQ(hit(2), "0.300000 10.000000 0.600000");
  // One line per ray test, not one per triangle crossed.
  EXPECT_EQ(ray_lines(), 2);
}

// The "ray_last_col" lines of a diagnostic text, in sorted order.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  // Text after the last newline is dropped, and an empty text gives an empty list.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  // The two passes compared below may meet the same pairs in a different order; sorting leaves
  // only the content to compare.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(rays, a_test_accepts_the_same_pairs_as_a_collide_pass_of_the_whole_space) {
  game().set_terrain([](float x, float y) { return 150 * std::sin(x / 700) + 0.1f * y; });
  // A coarse ground: ODE's heightfield tests a ray against every cell under its bounding box.
  ok("build_ground 4096 2048 128");
  std::vector<std::array<float, 3>> targets;
  for (int i = 0; i < 10; ++i) {
    targets.push_back({-9 + 2 * static_cast<float>(i), 2.0f + static_cast<float>(i % 3),
                       -3 + 0.7f * static_cast<float>(i)});
    box_body(i + 1, targets.back()[0], targets.back()[1], targets.back()[2], 1);
  }
  ok("add_ignore_body_by_rays 4");
  ok("create_geom_box 20 3 1 3");
  ok("set_geom_position 20 2 6 1");
  targets.push_back({2, 6, 1});
  ASSERT_EQ(run("load_trimesh " + stacked_squares_text()), "0");
  ok("create_geom_trimesh 21 0");
  targets.push_back({0.3f, 5, 0.6f});
  // From three origins, a ray at each target that goes on past it as far again, through what lies
  // behind: other boxes, the trimesh and the ground.
  const std::array<float, 3> origins[] = {{0.2f, 14, 0.3f}, {-14, 6, -3}, {10, 8, 6}};
  int id = 1;
  for (const auto& o : origins) {
    for (const auto& t : targets) {
      float d[3] = {t[0] - o[0], t[1] - o[1], t[2] - o[2]};
      // The direction is not normalised, so its length is the distance to the target, and twice
      // that ends the ray as far behind the target as it started before it.
      float reach = 2 * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      ray(id, o[0], o[1], o[2], d[0], d[1], d[2], reach);
      diagnostics();
      std::string reply = hit(id);
      std::vector<std::string> lines = sorted_lines(diagnostics());

      // The callback works on ctx() while the result is read from c, so c has to refer to the
      // context's own state.
      ContextParts c = parts();
      dGeomID geom = c.rays.at(id);
      c.ray_test.ray = geom;
      // The command just run may have left a hit behind, which would pass for a result of this
      // pass.
      c.ray_test.hit = false;
      // With closest hit set, ODE reports the nearest triangle of a trimesh rather than just one
      // that the ray crosses. The setting stays with the ray geom, so it is switched off again
      // after the pass.
      dGeomRaySetClosestHit(geom, 1);
      dSpaceCollide(c.space, &ctx(), ray_near_callback);
      dGeomRaySetClosestHit(geom, 0);
      std::string full = "no col";
      if (c.ray_test.hit) {
        char text[128];
        std::snprintf(text, sizeof text, "%f %f %f", c.ray_test.point[0], c.ray_test.point[1],
                      c.ray_test.point[2]);
        full = text;
      }
      EXPECT_EQ(reply, full) << "ray " << id;
      EXPECT_EQ(lines, sorted_lines(diagnostics())) << "ray " << id;
      ++id;
    }
  }
}

// Replies of commands that collision callbacks sent during "update", with their texts.
struct NestedReplies {
  std::vector<std::pair<std::string, std::string>> seen;
  void watch(game::Game& game) {
    // Depth 0 is a command sent by the test itself; only deeper ones come from callbacks. The
    // lambda holds this object's address, so the object must stay in place for as long as the game
    // may call it.
    game.on_result = [this](int depth, std::string_view text, std::string_view result) {
      if (depth > 0) seen.emplace_back(std::string(text), std::string(result));
    };
  }
};

TEST_F(rays, a_probe_ray_through_a_resting_body_does_not_move_it_but_is_reported) {
  ok("build_ground 1024 1024 32");
  box_body(1, 0, 0.5f, 0, 1);
  // Lets the box settle first, so that any later movement can be put down to the rays.
  step(50);
  std::array<float, 3> rest = position(1);
  ASSERT_NEAR(rest[1], 0.5f, 0.02f);

  // Through the body sideways and from above: 4.5 units from each origin to the body's face.
  ray(1, -5, rest[1], 0, 1, 0, 0, 10);
  ray(2, 0, rest[1] + 5, 0, 0, -1, 0, 10);
  ok("register_on_collision 7");
  game().add_callback_line(7, "phys: get_lc_pos");
  NestedReplies nested;
  nested.watch(game());
  step(50);
  std::array<float, 3> after = position(1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], rest[k], 1e-3f) << k;
  bool side_hit = false, top_hit = false;
  for (const auto& [text, reply] : nested.seen) {
    std::array<float, 3> p = reals(reply);
    // The expected points are (-0.5, rest height) on the side and (0, rest height + 0.5) on top.
    // Other contacts may be reported too, so one match among all the replies is enough for each.
    side_hit |= std::fabs(p[0] + 0.5f) < 0.01f && std::fabs(p[1] - rest[1]) < 0.01f;
    top_hit |= std::fabs(p[1] - (rest[1] + 0.5f)) < 0.01f && std::fabs(p[0]) < 0.01f;
  }
  EXPECT_TRUE(side_hit);
  EXPECT_TRUE(top_hit);
}

TEST_F(rays, a_ray_test_from_a_collision_callback_is_served_inside_the_pass) {
  ok("build_ground 1024 1024 32");
  box_body(1, 0, 0.45f, 0, 1);  // sunk into the ground: a report on the first step
  ok("create_geom_box 5 2 2 2");
  ok("set_geom_position 5 2 3 0");
  ray(1, 2, 10, 0, 0, -1, 0, 20);
  ok("register_on_collision 7");
  game().add_callback_line(7, "phys: test_ray_against_world 1");
  NestedReplies nested;
  nested.watch(game());
  ok("update 0.02");
  // Without a nested reply the loop below would check nothing and pass.
  ASSERT_FALSE(nested.seen.empty());
  // Geom 5 is centred at y = 3 with side 2, so its top is at 4; the ray from y = 10 reaches on
  // below the ground, yet the box above must answer.
  for (const auto& [text, reply] : nested.seen) EXPECT_EQ(reply, "2.000000 4.000000 0.000000");
}

}  // namespace
}  // namespace phys

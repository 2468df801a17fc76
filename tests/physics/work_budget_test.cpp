// The budgets that each kind of work of a step has of its own: pairs with a ray, collision
// callback runs, mesh triangles tested, and the cells of the ground a huge geom cuts. Each is
// lowered on the test's own context (or, for the ground, met at the figure it ships with), and
// the step goes on with the other kinds' work whole, with one line for the budget it spent.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "physics/ground.h"
#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

class work_budget : public BodyTest {
 protected:
  // Ten unit boxes resting in a row on a static floor, and `rays` kept rays along the row, each
  // crossing all ten boxes and the floor.
  void boxes_in_a_row_with_rays(int rays) {
    ok("create_geom_box 1 100 1 100");
    ok("set_geom_position 1 0 -0.5 0");
    for (int id = 1; id <= 10; ++id) {
      std::string body = std::to_string(id);
      ok("create_body " + body);
      ok("set_shape_box " + body + " 1 1 1");
      ok("set_position " + body + " " + std::to_string(2 * id - 11) + " 0.5 0");
    }
    for (int i = 0; i < rays; ++i) ok("create_ray 1 -10 0.25 0 1 0 0 20");
  }
};

TEST_F(work_budget, pairs_with_a_ray_never_take_the_pairs_that_hold_bodies_up) {
  parts().limits.step_pairs = 20;  // the ten boxes on their floor need 10
  parts().limits.step_ray_pairs = 50;
  boxes_in_a_row_with_rays(100);  // 1100 pairs with a ray a step
  diagnostics();
  step(50);
  EXPECT_EQ(parts().step_budget.ray_pairs.used, 50u);
  EXPECT_EQ(parts().step_budget.pairs.used, 10u);
  EXPECT_FALSE(parts().step_budget.pairs.spent);
  std::string lines = diagnostics();
  EXPECT_EQ(count_of(lines, "\n"), 50u) << "one line a step";
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            "[PHYSICS] update: 50 pairs with a ray collided, the most a step takes; the rest are "
            "skipped\n");
  for (int id = 1; id <= 10; ++id) EXPECT_NEAR(position(id)[1], 0.5f, 0.01f) << id << " rests";
}

TEST_F(work_budget, callback_runs_stop_at_their_budget_with_one_line_and_the_step_goes_on) {
  parts().limits.step_callback_runs = 45;
  ok("create_geom_box 1 100 1 100");
  ok("set_geom_position 1 0 -0.5 0");
  for (int i = 0; i < 20; ++i) {  // 20 ray contacts a step, each deeper than the report depth
    ok("create_ray 1 " + std::to_string(i) + " 2 0 0 -1 0 5");
  }
  for (int handle = 1; handle <= 10; ++handle) {
    game().add_callback_line(static_cast<game::Handle>(handle), "phys: get_lc_b1");
    ok("register_on_collision " + std::to_string(handle));
  }
  make_body(1, 50, 3, 50);
  ok("set_shape_box 1 1 1 1");
  diagnostics();
  uint64_t before = game().callbacks_run;
  ok("update 0.02");
  EXPECT_EQ(game().callbacks_run - before, 40u) << "four contacts' ten runs each fit in 45";
  EXPECT_EQ(diagnostics(),
            "[PHYSICS] update: 40 collision callback runs, the most a step takes; later "
            "contacts run none\n");
  EXPECT_EQ(run("get_lc_pos"), "16.000000 0.000000 0.000000")
      << "the fourth ray's contact, the last that ran";
  float fell = position(1)[1];
  ok("update 0.02");
  EXPECT_LT(position(1)[1], fell) << "the body still falls";
}

TEST_F(work_budget, mesh_triangles_stop_at_their_budget_with_one_line) {
  // A floor of 2 x 20 x 20 triangles.
  std::string mesh = "load_trimesh ";
  for (int z = 0; z <= 20; ++z) {
    for (int x = 0; x <= 20; ++x) {
      mesh += "\nv " + std::to_string(x - 10) + " 0 " + std::to_string(z - 10);
    }
  }
  mesh += "\nvn 0 1 0";
  for (int z = 0; z < 20; ++z) {
    for (int x = 0; x < 20; ++x) {
      int a = z * 21 + x + 1, b = a + 1, c = a + 21, d = c + 1;
      mesh += "\nf " + std::to_string(a) + "//1 " + std::to_string(c) + "//1 " + std::to_string(b) +
              "//1\nf " + std::to_string(b) + "//1 " + std::to_string(c) + "//1 " +
              std::to_string(d) + "//1";
    }
  }
  std::string id = run(mesh);
  ASSERT_EQ(id, "0");
  ok("create_geom_trimesh 1 " + id);
  ok("create_ray 1 -5.5 5 -5.5 0 -1 0 10");
  struct TriangleCase {
    const char* box;  // a box resting across some of the floor's cells
    size_t budget;
    size_t tested;
  };
  const TriangleCase cases[] = {
      // 3.5 x 3.5 over 5 x 5 cells: some 25 triangles expected under its box, 50 handed over
      {"3.5 1 3.5", 30, 30},
      // within the budget it ships with, every triangle
      {"3.5 1 3.5", k_world_limits.step_triangles, 0},
      // 30 x 30 over the whole floor: 800 expected, more than the budget, none tested
      {"30 1 30", 500, 0},
  };
  for (const TriangleCase& c : cases) {
    parts().limits.step_triangles = c.budget;
    make_body(1, 0.5f, 0.45f, 0.5f);
    ok(std::string("set_shape_box 1 ") + c.box);
    diagnostics();
    ok("update 0.02");
    bool within = c.budget == k_world_limits.step_triangles;
    if (!within) {
      EXPECT_EQ(parts().step_budget.triangles.used, c.tested) << c.box;
    }
    EXPECT_EQ(diagnostics(), within ? std::string()
                                    : "[PHYSICS] update: " + std::to_string(c.tested) +
                                          " mesh triangles tested, the most a step takes; the "
                                          "rest are skipped\n")
        << c.box;
    // The removed body's box stays behind; the ray passes beside the small ones.
    ok("remove_body 1");
    if (std::string(c.box) != "30 1 30") {
      EXPECT_EQ(run("test_ray_against_world 1"), "-5.500000 0.000000 -5.500000")
          << "a ray test meets the mesh whatever the step's budget";
    }
  }
}

// A sphere of radius 5 on the finest ground, its centre at the ground's middle height: it cuts
// some 1.3 million cells, of which its zone walks the deepest k_ground_cell_budget, one line a
// step. Lifted to rest on the ground's top, it walks what rises to it, within the budget.
TEST_F(work_budget, a_sphere_cutting_the_finest_ground_walks_its_deepest_cells_with_one_line) {
  game().set_terrain([](float x, float y) {  // unrelated heights from 32 to 64 game units
    uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(x)) * 0x9E3779B1u ^
                 static_cast<uint32_t>(static_cast<int32_t>(y)) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return 32 + 32 * static_cast<float>(h >> 8) / 16777216.0f;
  });
  ok("build_ground 4096 4096 1");  // heights 0.25 to 0.5 world units
  make_body(1, 0, 0.375f, 0);
  ok("set_shape_sphere 1 5");
  diagnostics();
  ok("update 0.02");
  EXPECT_EQ(diagnostics(), "[PHYSICS] update: 1 geoms cut more than " +
                               std::to_string(k_ground_cell_budget) +
                               " cells of the ground; each kept its deepest " +
                               std::to_string(k_ground_cell_budget) + "\n");
  EXPECT_GT(position(1)[1], 0.375f) << "pushed up by the cells it kept";
  ok("set_position 1 0 5.49 0");
  ok("set_linear_vel 1 0 0 0");
  ok("set_angular_vel 1 0 0 0");
  for (int i = 0; i < 20; ++i) ok("update 0.02");
  EXPECT_EQ(diagnostics(), "") << "resting on the ground it cuts no huge area";
  EXPECT_NEAR(position(1)[1], 5.5f, 0.02f);
}

}  // namespace
}  // namespace phys

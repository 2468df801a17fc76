// The accepted ranges of the step and of masses, found by sweeping each value through scenes that
// put ODE's solver under strain: inside the ranges the world stays finite without the bound pass
// ever having to put a body back (bodies that fly away are held by the world bound); the upper
// ends sit two powers of ten below the first values that make ODE's state non-finite, which the
// sweep shows by stepping past the command's check; outside the ranges the command is refused and
// changes nothing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/world.h"
#include "protocol/arguments.h"
#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

// Every value of the range at each power of ten, and its two ends.
std::vector<float> sweep(float low, float high) {
  std::vector<float> values{low};
  for (float v = 1e-7f; v < high; v *= 10) {
    if (v > low) values.push_back(v);
  }
  values.push_back(high);
  return values;
}

std::string text(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

class ranges : public BodyTest {
 protected:
  // A floor, a stack of three boxes, a sphere hanging from a small box, a box joined to the world
  // and flung, a capsule lying down, and a sphere resting on a triangle tile.
  void build() {
    ok("create_geom_box 100 40 1 40");
    ok("set_geom_position 100 0 -0.5 0");
    for (int id = 1; id <= 3; ++id) {
      make_body(id, 0, id - 0.5f, 0);
      ok("set_shape_box " + std::to_string(id) + " 1 1 1");
    }
    make_body(4, 5, 0.5f, 0);
    ok("set_shape_sphere 4 0.5");
    make_body(5, 5, 3, 0);
    ok("set_shape_box 5 0.2 0.2 0.2");
    ok("create_ball_joint 5 4");
    make_body(6, -5, 3, 3);
    ok("set_shape_box 6 1 1 1");
    ok("create_ball_joint 6 0");
    ok("set_linear_vel 6 5 0 0");
    ok("set_angular_vel 6 0 3 1");
    make_body(7, -5, 0.3f, 0);
    ok("set_shape_capsule 7 0.3 1");
    std::string mesh =
        run("load_trimesh \nv 8 0 -2\nv 12 0 -2\nv 8 0 2\nv 12 0 2\nvn 0 1 0\n"
            "f 1//1 3//1 2//1\nf 2//1 3//1 4//1");
    ok("create_geom_trimesh 101 " + mesh);
    make_body(8, 10, 0.5f, 0);
    ok("set_shape_sphere 8 0.5");
  }

  // Steps the scene and checks that every body stayed finite without being put back.
  void expect_finite_after(int steps, const std::string& step_size, const std::string& what) {
    diagnostics();
    for (int i = 0; i < steps; ++i) ASSERT_EQ(run("update " + step_size), "ok") << what;
    std::string lines = diagnostics();
    EXPECT_EQ(lines.find("finite"), std::string::npos) << what << "\n" << lines;
    for (int id = 1; id <= 8; ++id) {
      for (float v : position(id)) EXPECT_TRUE(std::isfinite(v)) << what << " body " << id;
      EXPECT_TRUE(dBodyIsEnabled(body(id)) || lines.find("bound") != std::string::npos) << what;
    }
  }

  // Gives the four strained bodies the mass, past the command's check.
  void set_masses_directly(float mass) {
    const struct {
      int id;
      float side;
    } boxes[] = {{2, 1}, {6, 0.01f}, {8, 100}};
    dMass m;
    for (const auto& box : boxes) {
      dMassSetBoxTotal(&m, mass, box.side, box.side, box.side);
      dBodySetMass(body(box.id), &m);
    }
    dMassSetSphereTotal(&m, mass, 0.5f);
    dBodySetMass(body(4), &m);
  }

  // Steps the scene past the command's check and tells whether the last line had to put a body
  // back that had lost its finite state.
  bool turns_non_finite(int steps, float step_size) {
    diagnostics();
    for (int i = 0; i < steps; ++i) step_world(ctx(), step_size);
    return diagnostics().find("lost its finite state") != std::string::npos;
  }
};

TEST_F(ranges, every_step_of_the_accepted_range_keeps_the_world_finite) {
  for (float size : sweep(k_min_step, k_max_step)) {
    ok("init");
    build();
    step(20);
    expect_finite_after(20, text(size), "step " + text(size));
  }
}

TEST_F(ranges, the_longest_step_with_the_heaviest_bodies_keeps_the_world_finite) {
  ok("init");
  build();
  step(20);
  std::string m = text(k_max_mass);
  ok("set_mass_box 2 " + m + " 1 1 1");
  ok("set_mass_sphere 4 0.5 " + m);
  ok("set_mass_box 6 " + m + " 0.01 0.01 0.01");
  ok("set_mass_box 8 " + m + " 100 100 100");
  expect_finite_after(20, text(k_max_step), "step and mass at their limits");
}

// Why the upper ends sit where they do: what breaks is the product of the step and the mass (ODE's
// impulses and the speeds they give leave the float range), from 1e17 on in this scene. At both
// limits together, ten times either one still keeps it finite; a hundred times either one no
// longer does, and the last line has to put bodies back.
TEST_F(ranges, a_hundred_times_the_longest_step_or_the_heaviest_mass_turns_the_world_non_finite) {
  const struct {
    float step_factor, mass_factor;
    bool breaks;
  } cases[] = {{1, 1, false}, {10, 1, false}, {1, 10, false}, {100, 1, true}, {1, 100, true}};
  for (const auto& c : cases) {
    ok("init");
    build();
    step(20);
    set_masses_directly(c.mass_factor * k_max_mass);
    EXPECT_EQ(turns_non_finite(20, c.step_factor * k_max_step), c.breaks)
        << "step x " << c.step_factor << ", mass x " << c.mass_factor;
  }
}

// Maps that stepped every 2 s or weighed a crate at 1e7 worked before the old limits refused them.
TEST_F(ranges, long_steps_and_heavy_bodies_that_break_nothing_are_accepted) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  EXPECT_EQ(run("update 2"), "ok");
  EXPECT_EQ(run("set_mass_box 1 1e7 1 1 1"), "ok");
  dMass mass;
  dBodyGetMass(body(1), &mass);
  EXPECT_EQ(mass.mass, 1e7f);
  EXPECT_EQ(run("set_mass_sphere 1 0.5 1e12"), "ok");
  EXPECT_EQ(run("update 1000"), "ok");
}

TEST_F(ranges, every_mass_of_the_accepted_range_keeps_the_world_finite) {
  for (float mass : sweep(k_min_mass, k_max_mass)) {
    ok("init");
    build();
    std::string m = text(mass);
    ok("set_mass_box 2 " + m + " 1 1 1");           // in the middle of the stack
    ok("set_mass_sphere 4 0.5 " + m);               // hanging from a box of mass 1
    ok("set_mass_box 6 " + m + " 0.01 0.01 0.01");  // flung on its joint, a tiny inertia
    ok("set_mass_box 8 " + m + " 100 100 100");     // on the tile, a huge inertia
    expect_finite_after(50, "0.02", "mass " + m);
  }
}

// The values just outside the ranges, and the ones that filled the world with NaN before they were
// refused: steps of 1e-45 to 1e-21 and of 1e17 and more, masses of 1e17 and more (1e25 on a resting
// box), and the steps and masses whose product with the other's limit reaches 1e17.
TEST_F(ranges, steps_and_masses_outside_the_ranges_are_refused_and_change_nothing) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  dMass before;
  dBodyGetMass(body(1), &before);
  const char* refused[] = {
      "update 1e-45",
      "update 1e-21",
      "update 9.9e-7",
      "update 1000.1",
      "update 1e5",
      "update 1e17",
      "update 1e18",
      "update 0",
      "update -0.02",
      "set_mass_box 1 1e25 1 1 1",
      "set_mass_box 1 1.001e12 1 1 1",
      "set_mass_box 1 1e14 1 1 1",
      "set_mass_box 1 9.9e-7 1 1 1",
      "set_mass_sphere 1 0.5 1e17",
      "set_mass_sphere 1 0.5 1e-7",
  };
  for (const char* command : refused) EXPECT_EQ(run(command), "bad value") << command;
  EXPECT_EQ(run("get_position 1"), "0.000000 5.000000 0.000000");
  dMass after;
  dBodyGetMass(body(1), &after);
  EXPECT_EQ(after.mass, before.mass);
}

}  // namespace
}  // namespace phys

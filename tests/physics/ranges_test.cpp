// The accepted ranges of the step and of masses, found by sweeping each value through scenes that
// put ODE's solver under strain: inside the ranges the world stays finite without the bound pass
// ever having to put a body back; outside them the command is refused and changes nothing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/ode_types.h"
#include "physics/world_scale.h"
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
};

TEST_F(ranges, every_step_of_the_accepted_range_keeps_the_world_finite) {
  for (float size : sweep(k_min_step, k_max_step)) {
    ok("init");
    build();
    step(20);
    expect_finite_after(20, text(size), "step " + text(size));
  }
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
// refused: steps of 1e-45 to 1e-21 and of 1e18 and more, a step of 1e4 that threw a resting box 156
// units, a mass of 1e25 on a resting box.
TEST_F(ranges, steps_and_masses_outside_the_ranges_are_refused_and_change_nothing) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  dMass before;
  dBodyGetMass(body(1), &before);
  const char* refused[] = {
      "update 1e-45",
      "update 1e-21",
      "update 9.9e-7",
      "update 1.0001",
      "update 1e4",
      "update 1e18",
      "update 0",
      "update -0.02",
      "set_mass_box 1 1e25 1 1 1",
      "set_mass_box 1 1.0001e6 1 1 1",
      "set_mass_box 1 9.9e-7 1 1 1",
      "set_mass_sphere 1 0.5 1e7",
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

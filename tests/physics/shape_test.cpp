#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "physics/ode_types.h"
#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

using shapes = BodyTest;

dMass mass_of(dBodyID body) {
  dMass mass;
  dBodyGetMass(body, &mass);
  return mass;
}

// The diagonal of the inertia matrix (rows of four in ODE's layout).
std::array<float, 3> inertia(dBodyID body) {
  dMass mass = mass_of(body);
  return {mass.I[0], mass.I[5], mass.I[10]};
}

TEST_F(shapes, every_shape_resets_the_mass_to_a_total_of_1_whatever_its_size) {
  ok("create_body 1");
  for (const char* shape : {"set_shape_box 1 10 20 30", "set_shape_sphere 1 3",
                            "set_shape_capsule 1 0.5 2", "set_shape_box 1 0.01 0.01 0.01"}) {
    ok("set_mass_box 1 5 1 1 1");
    ok(shape);
    EXPECT_FLOAT_EQ(mass_of(body(1)).mass, 1) << shape;
  }
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 4);
}

TEST_F(shapes, mass_commands_replace_the_mass_and_leave_the_geoms) {
  ok("create_body 1");
  ok("set_shape_sphere 1 1");
  dGeomID sphere = parts().bodies.at(1).geom;
  // The mass comes first in set_mass_box and last in set_mass_sphere.
  ok("set_mass_box 1 5 1 2 3");
  EXPECT_FLOAT_EQ(mass_of(body(1)).mass, 5);
  EXPECT_EQ(inertia(body(1)),
            (std::array<float, 3>{5.0f / 12 * 13, 5.0f / 12 * 10, 5.0f / 12 * 5}));
  ok("set_mass_sphere 1 0.5 3");
  EXPECT_FLOAT_EQ(mass_of(body(1)).mass, 3);
  EXPECT_FLOAT_EQ(inertia(body(1))[0], 0.4f * 3 * 0.25f);
  EXPECT_EQ(parts().bodies.at(1).geom, sphere);
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 1);
}

TEST_F(shapes, the_capsule_mass_lies_along_y_while_its_geom_lies_along_z) {
  ok("create_body 1");
  ok("set_shape_capsule 1 0.5 2");
  EXPECT_EQ(diagnostics(), "[PHYSICS] set shape capsula 0.500000 2.000000\n");
  std::array<float, 3> i = inertia(body(1));
  EXPECT_LT(i[1], i[0]);  // the small moment is the one about the capsule's own axis
  EXPECT_FLOAT_EQ(i[0], i[2]);
  dGeomID capsule = parts().bodies.at(1).geom;
  ASSERT_EQ(dGeomGetClass(capsule), dCapsuleClass);
  dReal radius, length;
  dGeomCapsuleGetParams(capsule, &radius, &length);
  EXPECT_EQ(radius, 0.5f);
  EXPECT_EQ(length, 2.0f);
}

TEST_F(shapes, shape_geoms_follow_the_body_and_collide_with_everything) {
  make_body(1, 1, 2, 3);
  ok("set_shape_box 1 1 2 3");
  dGeomID box = parts().bodies.at(1).geom;
  EXPECT_EQ(dGeomGetBody(box), body(1));
  EXPECT_EQ(dGeomGetSpace(box), reinterpret_cast<dSpaceID>(parts().space));
  EXPECT_EQ(dGeomGetData(box), nullptr);
  EXPECT_EQ(dGeomGetCategoryBits(box), 1ul);
  EXPECT_EQ(dGeomGetCollideBits(box), 0xFFFFFFFFul);
  dVector3 sides;
  dGeomBoxGetLengths(box, sides);
  EXPECT_EQ((std::array<float, 3>{sides[0], sides[1], sides[2]}), (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(dGeomGetPosition(box)[1], 2.0f);
}

// A box 4 x 1 x 4 and then a sphere of radius 0.1 on one body, dropped onto a static floor whose
// top is at 0: the body rests on the box (centre at 0.5), which only the first shape can do.
TEST_F(shapes, a_second_shape_adds_a_geom_and_both_collide) {
  dGeomID floor = dCreateBox(parts().space, 20, 1, 20);
  dGeomSetPosition(floor, 0, -0.5f, 0);
  make_body(1, 0, 2, 0);
  ok("set_shape_box 1 4 1 4");
  dGeomID box = parts().bodies.at(1).geom;
  ok("set_shape_sphere 1 0.1");
  // The sphere's tiny inertia would let the box rock on its corners: give it the box's again.
  ok("set_mass_box 1 1 4 1 4");
  EXPECT_NE(parts().bodies.at(1).geom, box);
  EXPECT_EQ(dGeomGetBody(box), body(1));
  step(150);
  EXPECT_NEAR(position(1)[1], 0.5f, 0.01f);
}

TEST_F(shapes, lengths_masses_and_damping_ode_cannot_take_are_refused_and_change_nothing) {
  ok("create_body 1");
  dMass before = mass_of(body(1));
  const char* refused[] = {
      "set_shape_box 1 0 1 1",
      "set_shape_box 1 -1 1 1",
      "set_shape_box 1 1e-30 1e-30 1e-30",
      "set_shape_sphere 1 nan",
      "set_shape_sphere 1 1e-30",
      "set_shape_capsule 1 1e-20 1",
      "set_shape_capsule 1 0.5 inf",
      "set_mass_box 1 0 1 1 1",
      "set_mass_box 1 3e38 1e5 1e5 1e5",
      "set_mass_box 1 1 1e-30 1e-30 1e-30",
      "set_mass_sphere 1 1 -2",
      "set_mass_sphere 1 1e-30 1",
      "set_body_damping 1 -0.1 0",
      "set_body_damping 1 0 1.5",
      "set_body_damping 1 nan 0",
      "set_shape_sphere 99 1e-30",
  };
  for (const char* command : refused) EXPECT_EQ(run(command), "bad value") << command;
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 0);
  dMass after = mass_of(body(1));
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FLOAT_EQ(dBodyGetLinearDamping(body(1)), 0.01f);
  EXPECT_FLOAT_EQ(dBodyGetAngularDamping(body(1)), 0.01f);
  EXPECT_EQ(parts().bodies.count(99), 0u);
  EXPECT_EQ(diagnostics(), "");
}

TEST_F(shapes, damping_takes_scales_from_0_to_1) {
  ok("create_body 1");
  ok("set_body_damping 1 0 1");
  EXPECT_EQ(dBodyGetLinearDamping(body(1)), 0.0f);
  EXPECT_EQ(dBodyGetAngularDamping(body(1)), 1.0f);
  ok("set_body_damping 1 0.25 0.5");
  EXPECT_EQ(dBodyGetLinearDamping(body(1)), 0.25f);
  EXPECT_EQ(dBodyGetAngularDamping(body(1)), 0.5f);
}

TEST_F(shapes, freeze_rotations_stores_the_flag_limits_the_spin_and_prints_it) {
  ok("create_body 1");
  EXPECT_EQ(dBodyGetMaxAngularSpeed(body(1)), dInfinity);
  const struct {
    const char* flag;
    bool frozen;
    float max_speed;
  } cases[] = {{"5", true, 0}, {"0", false, 1000}, {"-1", true, 0}, {"abc", false, 1000}};
  for (const auto& c : cases) {
    ok(std::string("freeze_rotations 1 ") + c.flag);
    EXPECT_EQ(diagnostics(), c.frozen ? "[PHYSICS] freezerot 1\n" : "[PHYSICS] freezerot 0\n");
    EXPECT_EQ(parts().bodies.at(1).freeze_rotation, c.frozen) << c.flag;
    EXPECT_EQ(dBodyGetMaxAngularSpeed(body(1)), c.max_speed) << c.flag;
  }
}

TEST_F(shapes, a_frozen_body_does_not_turn_in_a_step) {
  ok("create_body 1");
  ok("set_shape_box 1 1 1 1");
  ok("freeze_rotations 1 1");
  ok("set_angular_vel 1 0 5 0");
  step(1);
  EXPECT_EQ(run("get_rotation 1"), "1.000000 0.000000 0.000000");
  ok("freeze_rotations 1 0");
  ok("set_angular_vel 1 0 5 0");
  step(1);
  EXPECT_NE(run("get_rotation 1"), "1.000000 0.000000 0.000000");
}

TEST_F(shapes, create_ball_joint_replies) {
  make_body(1);
  make_body(2, 1, 0, 0);
  const CommandCase cases[] = {
      {"create_ball_joint 1 2", "ok"},        {"create_ball_joint 1 9", "ok"},
      {"create_ball_joint 9 2", "ok"},        {"create_ball_joint 9 8", "not found"},
      {"create_ball_joint 1 1", "bad value"}, {"create_ball_joint 8 8", "not found"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  EXPECT_EQ(dBodyGetNumJoints(body(1)), 2);
  EXPECT_EQ(dBodyGetNumJoints(body(2)), 2);
  EXPECT_EQ(dJointGetType(dBodyGetJoint(body(1), 0)), dJointTypeUniversal);
  EXPECT_EQ(parts().bodies.count(9), 0u);  // a lookup makes no record
}

// ODE's default anchor is the first body's centre at the time of attaching; with the static
// environment first, it is the world origin. A swinging body drifts off its circle by up to a few
// hundredths: each step moves it v*h along the tangent, (v*h)^2 / (2 r) outwards, and the joint
// corrects only a fifth of the error per step (ERP 0.2).
TEST_F(shapes, a_side_without_a_body_is_the_static_environment) {
  make_body(1, 0, 0, 1);
  make_body(2, 3, 0, 1);
  ok("set_shape_sphere 1 0.25");
  ok("set_shape_sphere 2 0.25");
  ok("create_ball_joint 1 9");  // held at its own centre
  ok("create_ball_joint 9 2");  // swings about the world origin
  step(25);
  std::array<float, 3> held = position(1);
  EXPECT_NEAR(held[1], 0, 1e-3f);
  EXPECT_NEAR(held[2], 1, 1e-3f);
  std::array<float, 3> swung = position(2);
  EXPECT_LT(swung[1], -0.5f);
  EXPECT_NEAR(std::sqrt(swung[0] * swung[0] + swung[1] * swung[1] + swung[2] * swung[2]),
              std::sqrt(10.0f), 0.05f);
}

// Two spheres of radius 0.5 whose centres are 0.5 apart overlap deeply: the contacts push
// them apart unless a joint joins them, which takes the pair out of the collide pass.
TEST_F(shapes, joined_bodies_never_collide) {
  for (bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "joined" : "apart");
    ok("init");
    make_body(1, 0, 0, 0);
    make_body(2, 0.5f, 0, 0);
    ok("set_shape_sphere 1 0.5");
    ok("set_shape_sphere 2 0.5");
    if (joined) ok("create_ball_joint 1 2");
    step(10);
    float gap = position(2)[0] - position(1)[0];
    if (joined)
      EXPECT_NEAR(gap, 0.5f, 1e-3f);
    else
      EXPECT_GT(gap, 0.6f);
  }
}

}  // namespace
}  // namespace phys

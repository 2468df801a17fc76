#include <string>

#include <gtest/gtest.h>

#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

using bodies = BodyTest;

// Replaces every '#' of the pattern with the id.
std::string with_id(std::string_view pattern, int id) {
  std::string text;
  for (char c : pattern) {
    if (c == '#')
      text += std::to_string(id);
    else
      text += c;
  }
  return text;
}

TEST_F(bodies, a_new_body_answers_zeros_and_the_identity_row) {
  ok("create_body 1");
  const CommandCase cases[] = {
      {"get_position 1", "0.000000 0.000000 0.000000"},
      {"get_linear_velocity 1", "0.000000 0.000000 0.000000"},
      {"get_rotation 1", "1.000000 0.000000 0.000000"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // The id is also kept in the ODE body itself, which is how code holding just a `dBodyID` gets
  // back to it. The record's `geom` stays null until a shape command fills it.
  EXPECT_EQ(user_data_to_id(dBodyGetData(body(1))), 1);
  EXPECT_EQ(ctx().bodies.at(1).geom, nullptr);
}

TEST_F(bodies, values_set_are_read_back_unscaled) {
  ok("create_body 1");
  // get_rotation answers the first row of the matrix: (cos psi cos theta, sin psi cos theta,
  // -sin theta), so a turn by psi and one by theta give different rows; -sin 0 is an exact -0,
  // which prints with its sign as printf prints it, and so does a -0 set by a script.
  const struct {
    const char* set;
    const char* get;
    const char* reply;
  } cases[] = {
      {"set_position 1 1 2 3", "get_position 1", "1.000000 2.000000 3.000000"},
      {"set_position 1 -0.5 100000 -100000", "get_position 1",
       "-0.500000 100000.000000 -100000.000000"},
      {"set_position 1 -0 0 -0", "get_position 1", "-0.000000 0.000000 -0.000000"},
      {"set_linear_vel 1 4 -5 6", "get_linear_velocity 1", "4.000000 -5.000000 6.000000"},
      {"set_linear_vel 1 0 -0 0", "get_linear_velocity 1", "0.000000 -0.000000 0.000000"},
      {"set_rotation 1 0 0 0", "get_rotation 1", "1.000000 0.000000 -0.000000"},
      {"set_rotation 1 0 0 0.5", "get_rotation 1", "0.877583 0.479426 -0.000000"},
      {"set_rotation 1 0 0.5 0", "get_rotation 1", "0.877583 0.000000 -0.479426"},
      {"set_rotation 1 0.5 0 0", "get_rotation 1", "1.000000 0.000000 -0.000000"},
  };
  for (const auto& c : cases) {
    ok(c.set);
    EXPECT_EQ(run(c.get), c.reply) << c.set;
  }
  ok("set_angular_vel 1 0.25 -0.5 2");
  const dReal* w = dBodyGetAngularVel(body(1));
  EXPECT_EQ((std::array<float, 3>{w[0], w[1], w[2]}), (std::array<float, 3>{0.25f, -0.5f, 2}));
}

TEST_F(bodies, ids_are_any_int_and_letters_read_as_0) {
  for (const char* id : {"0", "-7", "2147483647", "abc"}) ok(std::string("create_body ") + id);
  EXPECT_EQ(user_data_to_id(dBodyGetData(body(-7))), -7);
  EXPECT_EQ(user_data_to_id(dBodyGetData(body(2147483647))), 2147483647);
  EXPECT_EQ(user_data_to_id(dBodyGetData(body(0))), 0);
  // Four creations leave three records: "abc" reads as 0 and takes over the record that "0" made.
  EXPECT_EQ(ctx().bodies.size(), 3u);
}

// Every body command but create_body and create_ball_joint needs a body under its id.
TEST_F(bodies, commands_on_an_id_without_a_body_reply_not_found_and_change_nothing) {
  make_body(3);
  ok("remove_body 3");
  ctx().bodies[5];  // a record inserted by a lookup, as the binding commands do
  const char* commands[] = {
      "remove_body #",
      "set_position # 1 2 3",
      "set_linear_vel # 1 2 3",
      "set_angular_vel # 1 2 3",
      "set_rotation # 1 2 3",
      "get_position #",
      "get_rotation #",
      "get_linear_velocity #",
      "add_force # 1 2 3",
      "set_shape_box # 1 1 1",
      "set_shape_sphere # 1",
      "set_shape_capsule # 1 1",
      "set_body_damping # 0.1 0.1",
      "set_mass_box # 1 1 1 1",
      "set_mass_sphere # 1 1",
      "freeze_rotations # 1",
  };
  // Three ways to have no body: 42 was never created, 3 was removed, and 5 has a record whose body
  // is null.
  for (int id : {42, 3, 5}) {
    for (const char* pattern : commands) {
      std::string command = with_id(pattern, id);
      EXPECT_EQ(run(command), "not found") << command;
    }
    // `operator[]` inserts an empty record where none exists, so this passes for an absent id as
    // well as for a null body; `at` would throw for the absent one.
    EXPECT_EQ(ctx().bodies[id].body, nullptr);
    EXPECT_FALSE(ctx().bodies[id].freeze_rotation);
  }
  // The shape commands must fail before they create a geom, or it would be left in the space
  // without an owner.
  EXPECT_EQ(dSpaceGetNumGeoms(ctx().space), 0);
  EXPECT_EQ(diagnostics(), "");
}

TEST_F(bodies, add_force_acts_in_the_next_step_only_and_forces_sum) {
  ok("create_body 1");
  ok("add_force 1 1 0 0");
  ok("add_force 1 2 0 0");
  EXPECT_EQ(run("get_linear_velocity 1"), "0.000000 0.000000 0.000000");
  // Mass 1: the step adds (1 + 2) * 0.02 along X, then the world's damping takes 1 %.
  step(1);
  EXPECT_NEAR(reals(run("get_linear_velocity 1"))[0], 3 * 0.02f * 0.99f, 1e-6f);
  step(1);
  // No force is left from the first step, so damping alone acts: 0.0594 becomes 0.058806.
  EXPECT_NEAR(reals(run("get_linear_velocity 1"))[0], 3 * 0.02f * 0.99f * 0.99f, 1e-6f);
}

TEST_F(bodies, forces_that_would_sum_to_infinity_are_refused) {
  ok("create_body 1");
  ok("add_force 1 3e38 0 -3e38");
  // 3e38 fits in a float, whose limit is about 3.4e38, but the sum 6e38 does not. The check
  // therefore has to look at the accumulated force, not just at the argument; the refused call
  // leaves the earlier sum in place, as the two reads below show.
  EXPECT_EQ(run("add_force 1 3e38 0 0"), "bad value");
  EXPECT_EQ(run("add_force 1 0 0 -3e38"), "bad value");
  EXPECT_FLOAT_EQ(dBodyGetForce(body(1))[0], 3e38f);
  EXPECT_FLOAT_EQ(dBodyGetForce(body(1))[2], -3e38f);
}

TEST_F(bodies, a_reused_id_leaves_the_earlier_body_falling) {
  make_body(1, 0, 10, 0);
  // Keep the handle now: once the id is reused, the record no longer leads to this body.
  dBodyID first = body(1);
  ok("set_shape_sphere 1 0.5");
  ok("create_body 1");
  ASSERT_NE(body(1), first);
  EXPECT_EQ(ctx().bodies.at(1).geom, nullptr);
  EXPECT_EQ(run("get_position 1"), "0.000000 0.000000 0.000000");
  step(10);
  // Ten steps of 0.02 are 0.2 s of falling, enough to drop more than 0.1 below the start at 10.
  EXPECT_LT(dBodyGetPosition(first)[1], 10 - 0.1f);
  EXPECT_EQ(user_data_to_id(dBodyGetData(first)), 1);
}

TEST_F(bodies, a_removed_body_leaves_its_shape_as_a_static_obstacle_where_it_was) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 2 1 2");
  // Fetched before the removal, which erases the record that holds it.
  dGeomID box = ctx().bodies.at(1).geom;
  ok("remove_body 1");
  EXPECT_EQ(ctx().bodies.count(1), 0u);
  EXPECT_EQ(dGeomGetBody(box), nullptr);
  // A sphere of radius 0.5 dropped onto the box (top at 5.5) comes to rest with its centre at 6.
  make_body(2, 0.5f, 7, 0);
  ok("set_shape_sphere 2 0.5");
  // 150 steps of 0.02 give the sphere 3 s to fall one unit and settle.
  step(150);
  std::array<float, 3> p = position(2);
  EXPECT_NEAR(p[1], 6.0f, 0.01f);
  EXPECT_NEAR(p[0], 0.5f, 0.01f);
}

TEST_F(bodies, create_body_after_remove_body_gives_a_fresh_record) {
  make_body(1, 0, 5, 0);
  ok("set_shape_sphere 1 0.5");
  ok("freeze_rotations 1 1");
  ok("remove_body 1");
  ok("create_body 1");
  const BodyRecord& record = ctx().bodies.at(1);
  EXPECT_EQ(record.geom, nullptr);
  EXPECT_FALSE(record.freeze_rotation);
  EXPECT_EQ(run("get_position 1"), "0.000000 0.000000 0.000000");
  EXPECT_EQ(dSpaceGetNumGeoms(ctx().space), 1);  // the old sphere, now static
}

}  // namespace
}  // namespace phys

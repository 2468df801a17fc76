#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "command/command_table.h"
#include "physics/ode_types.h"
#include "physics/world.h"
#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

using world_bounds = BodyTest;

// Without the bound, ODE's hash space gives up on such a body once it is about 2 million units
// out (an internal check that ends in an abort): in free fall without damping that is well under
// an hour of game time. The body must stop at the bound instead and the world live on.
TEST_F(world_bounds, a_body_falling_without_ground_for_200000_steps_is_stopped_at_the_bound) {
  make_body(1, 0, 10, 0);
  ok("set_shape_box 1 1 1 1");
  ok("set_body_damping 1 0 0");
  // A static box keeps the hash space busy: with fewer than two geoms it skips the pass.
  dGeomSetPosition(dCreateBox(parts().space, 1, 1, 1), 50, 0, 0);
  diagnostics();
  for (int i = 0; i < 200000; ++i) ASSERT_EQ(run("update 0.02"), "ok") << "step " << i;

  // The body stopped just past the bound (at ~7100 steps, at a few hundred units per step).
  std::string lines = diagnostics();
  EXPECT_EQ(count_of(lines, "[PHYSICS] body 1 left the world bound at "), 1u) << lines;
  EXPECT_EQ(count_of(lines, "\n"), 1u) << lines;
  std::array<float, 3> p = position(1);
  EXPECT_LT(p[1], -k_world_bound);
  EXPECT_GT(p[1], -k_world_bound - 1000);
  EXPECT_FALSE(dBodyIsEnabled(body(1)));
  EXPECT_FALSE(dGeomIsEnabled(parts().bodies.at(1).geom));

  // Placed back inside the bound it falls again, and collides again.
  ok("set_position 1 50 0.9 0");
  ok("set_linear_vel 1 0 0 0");
  EXPECT_TRUE(dBodyIsEnabled(body(1)));
  EXPECT_TRUE(dGeomIsEnabled(parts().bodies.at(1).geom));
  step(20);
  EXPECT_GT(position(1)[1], 0.8f) << "rests on the static box";
  EXPECT_EQ(diagnostics(), "");
}

// However a state stops being finite (here set by hand, as no command can), the body gets its last
// finite position back, at rest, the identity orientation when its own is lost, and is disabled:
// no NaN reaches a reply, a diagnostic line, a neighbour or the host.
TEST_F(world_bounds, a_body_whose_state_is_not_finite_gets_its_last_finite_position_back_at_rest) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  ok("set_shape_sphere 1 0.5");  // a second geom on the same body
  make_body(2, 3, 5, 0);
  ok("set_shape_box 2 1 1 1");
  step(1);
  dBodySetPosition(body(1), 0, NAN, 0);
  dBodySetLinearVel(body(2), INFINITY, 0, 0);
  dQuaternion lost = {NAN, 0, 0, 0};
  dBodySetQuaternion(body(2), lost);
  diagnostics();
  ok("update 0.02");
  EXPECT_EQ(
      diagnostics(),
      "[PHYSICS] body 1 lost its finite state and is disabled at 0.000000 4.996080 0.000000\n"
      "[PHYSICS] body 2 lost its finite state and is disabled at 3.000000 4.996080 0.000000\n");
  for (int id : {1, 2}) {
    EXPECT_FALSE(dBodyIsEnabled(body(id))) << id;
    for (dGeomID g = dBodyGetFirstGeom(body(id)); g; g = dBodyGetNextGeom(g)) {
      EXPECT_FALSE(dGeomIsEnabled(g)) << id;
    }
  }
  EXPECT_EQ(run("get_position 2"), "3.000000 4.996080 0.000000") << "still queryable";
  EXPECT_EQ(run("get_linear_velocity 2"), "0.000000 0.000000 0.000000");
  EXPECT_EQ(run("get_rotation 2"), "1.000000 0.000000 0.000000");
  ok("update 0.02");
  EXPECT_EQ(diagnostics(), "") << "no body is reported twice";
  EXPECT_EQ(run("get_position 1"), "0.000000 4.996080 0.000000") << "at rest while disabled";

  // Placed again, the body moves from rest.
  ok("set_position 1 0 1 0");
  EXPECT_TRUE(dBodyIsEnabled(body(1)));
  for (dGeomID g = dBodyGetFirstGeom(body(1)); g; g = dBodyGetNextGeom(g)) {
    EXPECT_TRUE(dGeomIsEnabled(g));
  }
  ok("update 0.02");
  EXPECT_EQ(run("get_linear_velocity 1"), "0.000000 -0.194040 0.000000");
}

// A body carried past the bound keeps every later shape out of the space's pairs, also once the
// body is removed and the shape stays behind as static geometry: ODE's grid check never sees it.
TEST_F(world_bounds, a_shape_given_to_a_body_beyond_the_bound_stays_out_of_the_pass) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  make_body(2, 3, 5, 0);  // no shape: it leaves the bound too
  for (int id : {1, 2}) dBodySetPosition(body(id), 0, -1e21f, 0);
  diagnostics();
  ok("update 0.02");
  EXPECT_EQ(count_of(diagnostics(), "left the world bound"), 2u);
  EXPECT_FALSE(dBodyIsEnabled(body(2)));
  ok("set_shape_sphere 1 0.5");
  EXPECT_FALSE(dGeomIsEnabled(parts().bodies.at(1).geom));
  ok("remove_body 1");
  step(3);
  make_body(3, 0, 1, 0);
  ok("set_shape_box 3 1 1 1");
  step(3);
  EXPECT_EQ(diagnostics(), "");

  // A geom without a body beyond the bound (placed by hand: no command can) is disabled as well.
  dGeomID far = dCreateBox(parts().space, 1, 1, 1);
  dGeomSetPosition(far, 1e8f, 0, 0);
  ok("update 0.02");
  EXPECT_EQ(diagnostics(), "[PHYSICS] geom 0 lies outside the world bound and is disabled\n");
  EXPECT_FALSE(dGeomIsEnabled(far));
}

// A body joined to a moving one is woken by ODE's island step; it is put back to rest quietly.
TEST_F(world_bounds, a_jointed_body_out_of_bound_stays_disabled_without_more_lines) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  make_body(2, 2, 5, 0);
  ok("set_shape_box 2 1 1 1");
  ok("create_ball_joint 1 2");
  dBodySetPosition(body(2), 2, -2 * k_world_bound, 0);
  diagnostics();
  step(10);
  EXPECT_EQ(count_of(diagnostics(), "left the world bound"), 1u);
  EXPECT_FALSE(dGeomIsEnabled(parts().bodies.at(2).geom));
}

// ODE's own checks are real: a geom far out in the hash space fails its grid check. The debug
// handler turns that into "ode failed", and the world is broken until the next "init".
TEST_F(world_bounds, an_ode_failure_breaks_the_world_until_init) {
  make_body(1, 0, 5, 0);
  ok("set_shape_box 1 1 1 1");
  // Placed by hand (no command can): a geom far off its body, which stays inside the bound.
  dGeomID far = dCreateBox(parts().space, 1, 1, 1);
  dGeomSetBody(far, body(1));
  dGeomSetOffsetPosition(far, 1e8f, 0, 0);
  diagnostics();
  EXPECT_EQ(run("update 0.02"), "ode failed");
  std::string lines = diagnostics();
  EXPECT_EQ(lines.rfind("[PHYSICS] ODE debug ", 0), 0u) << lines;
  EXPECT_EQ(count_of(lines, "\n"), 1u) << lines;
  EXPECT_TRUE(parts().broken);
  EXPECT_EQ(parts().collide_pass_depth, 0);

  for (const CommandSpec& spec : command_table()) {
    std::string reply = run(std::string(spec.name) + " 1 1 1 1 1 1 1 1");
    if (spec.needs_world)
      EXPECT_EQ(reply, "ode failed") << spec.name;
    else
      EXPECT_NE(reply, "ode failed") << spec.name;
  }
  EXPECT_EQ(run("ver"), "concept-150924");
  EXPECT_EQ(run("init"), "ok");
  EXPECT_FALSE(parts().broken);
  make_body(1, 0, 5, 0);
  ok("update 0.02");
}

// Every real that becomes a coordinate or a size is held to the world bound, and velocities to the
// speed bound; a refused command changes nothing.
TEST_F(world_bounds, coordinates_sizes_and_speeds_beyond_their_bounds_are_refused) {
  make_body(1, 1, 2, 3);
  ok("set_shape_box 1 1 1 1");
  ok("create_geom_box 2 1 1 1");
  const CommandCase cases[] = {
      {"set_position 1 100000 -100000 0", "ok"},
      {"set_position 1 100001 0 0", "bad value"},
      {"set_position 1 0 -100001 0", "bad value"},
      {"set_position 1 0 0 1e30", "bad value"},
      {"set_geom_position 2 0 100001 0", "bad value"},
      {"set_geom_position 2 -100000 0 0", "ok"},
      {"create_ray 3 100001 0 0 0 -1 0 1", "bad value"},
      {"create_ray 3 0 0 0 0 -1 0 100001", "bad value"},
      {"create_ray 3 0 0 -100000 0 -1 0 100000", "ok"},
      {"set_shape_box 1 100001 1 1", "bad value"},
      {"set_shape_sphere 1 100001", "bad value"},
      {"set_shape_capsule 1 1 100001", "bad value"},
      {"create_geom_box 4 1 1 100001", "bad value"},
      {"create_geom_box 4 100000 100000 100000", "ok"},
      {"set_linear_vel 1 1000000 -1000000 0", "ok"},
      {"set_linear_vel 1 1000001 0 0", "bad value"},
      {"set_angular_vel 1 0 0 -1000001", "bad value"},
      {"set_angular_vel 1 0 -1000000 0", "ok"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // What was refused left the last accepted values in place.
  EXPECT_EQ(run("get_position 1"), "100000.000000 -100000.000000 0.000000");
  EXPECT_EQ(run("get_linear_velocity 1"), "1000000.000000 -1000000.000000 0.000000");
  const dReal* box = dGeomGetPosition(parts().geoms.at(2));
  EXPECT_EQ(box[0], -100000.0f);
  EXPECT_EQ(box[1], 0.0f);
  EXPECT_EQ(dGeomGetClass(dBodyGetFirstGeom(body(1))), dBoxClass);
  EXPECT_EQ(parts().geoms.count(4), 1u);
}

// ODE's dError exits and dDebug aborts once their handler returns; the handlers print one line and
// throw to the command boundary instead. dMessage only prints.
TEST_F(world_bounds, ode_handlers_print_one_line_and_errors_throw) {
  diagnostics();
  dMessage(7, "message %d of %s", 1, "ODE");
  EXPECT_EQ(diagnostics(), "[PHYSICS] ODE message 7: message 1 of ODE\n");
  EXPECT_THROW(dError(5, "error %s", "text"), OdeFailure);
  EXPECT_EQ(diagnostics(), "[PHYSICS] ODE error 5: error text\n");
  EXPECT_THROW(dDebug(6, "debug %d", 2), OdeFailure);
  EXPECT_EQ(diagnostics(), "[PHYSICS] ODE debug 6: debug 2\n");
  // A text longer than the line holds is cut, not overrun.
  std::string long_text(2000, 'x');
  dMessage(1, "%s", long_text.c_str());
  std::string line = diagnostics();
  EXPECT_LT(line.size(), 600u);
  EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace phys

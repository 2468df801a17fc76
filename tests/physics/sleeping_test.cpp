// Sleeping bodies ("set_sleeping"): off unless a script turns it on, resting bodies fall asleep and
// stay put, and every command that changes a body, or what a sleeping body rests on, wakes it.
#include <cstdio>
#include <string>
#include <vector>

#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

// A floor (static box 1, its top at y = 0); a stack of three unit boxes on it (bodies 1, 2, 3
// from the bottom); bodies 4 and 5 side by side on the floor away from it, joined by a joint;
// body 6 flying out of the world bound, which the bound pass then disables (parks).
const std::vector<std::string> k_scene = {
    "create_geom_box 1 40 1 40",
    "set_geom_position 1 0 -0.5 0",
    "create_body 1",
    "set_shape_box 1 1 1 1",
    "set_position 1 0 0.5 0",
    "create_body 2",
    "set_shape_box 2 1 1 1",
    "set_position 2 0 1.5 0",
    "create_body 3",
    "set_shape_box 3 1 1 1",
    "set_position 3 0 2.5 0",
    "create_body 4",
    "set_shape_box 4 1 1 1",
    "set_position 4 6 0.5 0",
    "create_body 5",
    "set_shape_box 5 1 1 1",
    "set_position 5 7.5 0.5 0",
    "create_ball_joint 4 5",
    "create_body 6",
    "set_shape_box 6 1 1 1",
    "set_position 6 0 99990 0",
    "set_linear_vel 6 0 1000 0",
};

constexpr const char* k_sleeping = "set_sleeping 1 0.5 0.1 0.1";
constexpr int k_body_count = 6;

class sleeping : public PluginTest {
 protected:
  void SetUp() override {
    init();
    for (const std::string& command : k_scene) ok(command);
  }

  // The ids of the bodies that are enabled (awake), as one text: "135"; a removed id is left out.
  std::string awake() {
    std::string ids;
    for (int id = 1; id <= k_body_count; ++id) {
      auto found = parts().bodies.find(id);
      if (found == parts().bodies.end() || !found->second.body) continue;
      if (dBodyIsEnabled(found->second.body)) ids += std::to_string(id);
    }
    return ids;
  }

  // Steps until no body is awake; false when that takes more than `most` steps.
  bool sleep_all(int most = 400) {
    for (int i = 0; i < most; ++i) {
      ok("update 0.02");
      if (awake().empty()) return true;
    }
    return false;
  }

  std::string positions() {
    std::string out;
    for (int id = 1; id <= k_body_count; ++id)
      out += run("get_position " + std::to_string(id)) + "\n";
    return out;
  }
};

TEST_F(sleeping, is_off_by_default_and_off_steps_as_never_on) {
  // Body 6 is parked by the first step; every other body stays awake for ever.
  for (int i = 0; i < 300; ++i) ok("update 0.02");
  EXPECT_EQ(awake(), "12345");
  std::string never = run("get_world_digest");
  std::string moved = positions();

  init();
  for (const std::string& command : k_scene) ok(command);
  ok("set_sleeping 0 0.5 0.1 0.1");
  for (int i = 0; i < 300; ++i) ok("update 0.02");
  EXPECT_EQ(run("get_world_digest"), never);
  EXPECT_EQ(positions(), moved);
}

TEST_F(sleeping, a_resting_stack_falls_asleep_and_stays_put) {
  ok(k_sleeping);
  ASSERT_TRUE(sleep_all());
  std::string before = positions();
  for (int i = 0; i < 50; ++i) ok("update 0.02");
  EXPECT_EQ(positions(), before);
  EXPECT_EQ(awake(), "");
  // No pair of the pass has an awake side: none takes the step's budget, no contact is made.
  EXPECT_EQ(parts().step_budget.pairs.used, 0u);
  EXPECT_EQ(parts().step_budget.contacts.used, 0u);
  // Asleep where they came to rest: stacked.
  float x, y, z;
  ASSERT_EQ(std::sscanf(run("get_position 3").c_str(), "%f %f %f", &x, &y, &z), 3);
  EXPECT_NEAR(y, 2.5f, 0.01f);
}

// What a body's fall says: a body in the air never sleeps (ODE keeps bodies without contacts or
// joints awake).
TEST_F(sleeping, a_body_in_the_air_stays_awake) {
  ok(k_sleeping);
  ok("create_body 7");
  ok("set_shape_box 7 1 1 1");
  ok("set_position 7 20 500 0");
  ASSERT_TRUE(sleep_all());  // bodies 1 to 6 only
  EXPECT_TRUE(dBodyIsEnabled(parts().bodies.at(7).body));
}

struct WakeCase {
  const char* command;
  const char* awake_now;    // right after the command
  const char* awake_after;  // after one more step
};

// From the sleeping scene, each command on its own. Body 6 stays parked whatever wakes.
const WakeCase k_wakes[] = {
    {"get_position 2", "", ""},
    {"get_world_digest", "", ""},
    {"create_ray 9 0 5 0 0 -1 0 10", "", ""},
    {"update 0.02", "", ""},
    {k_sleeping, "", ""},
    // The body itself, and through the step whatever touches it.
    {"set_linear_vel 2 0.5 0 0", "2", "123"},
    {"set_angular_vel 2 0 1 0", "2", "123"},
    {"add_force 2 50 0 0", "2", "123"},
    {"set_shape_sphere 2 0.2", "2", "123"},
    {"set_mass_box 2 2 1 1 1", "2", "123"},
    {"set_body_damping 2 0.1 0.1", "2", "123"},
    {"freeze_rotations 2 1", "2", "123"},
    // A wake spreads one body a step through a sleeping pile: two sleeping bodies make no contact
    // in the pass, so the body woken inside the step (2, by its contact with 3) has none with 1.
    {"create_ball_joint 3 0", "3", "23"},
    // A body moved away, and what rested on it, at once.
    {"set_position 3 0 4 0", "23", "123"},
    {"set_position 1 10 0.5 0", "12", "123"},
    {"set_rotation 3 0 0 0", "23", "123"},
    // The body's joint partner.
    {"set_linear_vel 4 0.5 0 0", "45", "45"},
    {"remove_body 4", "5", "5"},
    // A removed body leaves its shapes behind as scenery: what rests on them rests on.
    {"remove_body 3", "", ""},
    // Scenery taken away, moved or put where bodies sleep.
    {"remove_geom 1", "145", "1245"},
    {"set_geom_position 1 0 -0.6 0", "145", "1245"},
    {"create_geom_box 7 1 1 1", "1", "12"},
    {"build_ground 1024 1024 64", "12345", "12345"},
    {"set_sleeping 0 0 0 0", "12345", "12345"},
};

TEST_F(sleeping, commands_that_change_a_body_or_its_support_wake_it) {
  for (const WakeCase& c : k_wakes) {
    SCOPED_TRACE(c.command);
    init();
    for (const std::string& command : k_scene) ok(command);
    ok(k_sleeping);
    ASSERT_TRUE(sleep_all());
    std::string reply = run(c.command);
    EXPECT_NE(reply, "bad value");
    EXPECT_EQ(awake(), c.awake_now);
    ok("update 0.02");
    EXPECT_EQ(awake(), c.awake_after);
  }
}

TEST_F(sleeping, a_sleeper_hit_by_an_awake_body_wakes) {
  ok(k_sleeping);
  ASSERT_TRUE(sleep_all());
  std::string top = run("get_position 3");
  ok("create_body 7");
  ok("set_shape_box 7 1 1 1");
  ok("set_position 7 0.3 5 0");
  ok("set_linear_vel 7 0 -5 0");
  bool woke = false;
  for (int i = 0; i < 40 && !woke; ++i) {
    ok("update 0.02");
    woke = dBodyIsEnabled(parts().bodies.at(3).body) != 0;
  }
  EXPECT_TRUE(woke);
  for (int i = 0; i < 5; ++i) ok("update 0.02");
  EXPECT_NE(run("get_position 3"), top);
}

// A body at rest given a force moves in the next step, however soon it would have slept.
TEST_F(sleeping, a_pushed_body_moves_before_it_can_sleep) {
  ok("set_sleeping 1 0 0.1 0.1");
  ASSERT_TRUE(sleep_all());
  std::string before = run("get_position 4");
  ok("add_force 4 500 0 0");
  ok("update 0.02");
  EXPECT_NE(run("get_position 4"), before);
}

const CommandCase k_arguments[] = {
    {"set_sleeping 1 0.5 0.1 0.1", "ok"},          {"set_sleeping 1 0 0 0", "ok"},
    {"set_sleeping 1 3600 1000000 1000000", "ok"}, {"set_sleeping 0 0 0 0", "ok"},
    {"set_sleeping 1 -0.1 0.1 0.1", "bad value"},  {"set_sleeping 1 3601 0.1 0.1", "bad value"},
    {"set_sleeping 1 0.5 -0.1 0.1", "bad value"},  {"set_sleeping 1 0.5 0.1 -0.1", "bad value"},
    {"set_sleeping 1 0.5 0.1 nan", "bad value"},   {"set_sleeping 1 0.5 2000000 0.1", "bad value"},
};

TEST_F(sleeping, refuses_times_and_speeds_out_of_range) {
  for (const CommandCase& c : k_arguments) {
    EXPECT_EQ(run(c.command), c.reply) << c.command;
  }
}

}  // namespace
}  // namespace phys

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

using world_digest_before_init = PluginTest;

// XXH3's 64-bit hash of no bytes: a world without bodies, geoms or joints.
TEST_F(world_digest_before_init, needs_a_world_and_an_empty_world_hashes_nothing) {
  EXPECT_EQ(run("get_world_digest"), "no world");
  init();
  EXPECT_EQ(run("get_world_digest"), "2d06800538d394c2");
}

// Body 1, a unit box resting on static box 2, ray 4 above it and a joint of body 1 with the world.
class world_digest : public PluginTest {
 protected:
  void SetUp() override {
    init();
    run_ok({"create_geom_box 2 10 1 10", "set_geom_position 2 0 -0.5 0", "create_body 1",
            "set_shape_box 1 1 1 1", "set_position 1 0 0.5 0", "create_ray 4 0 5 0 0 -1 0 10",
            "create_ball_joint 1 9"});
  }
};

TEST_F(world_digest, every_part_of_the_world_changes_it_and_queries_do_not) {
  struct Case {
    const char* command;
    bool changes;
  };
  const Case cases[] = {
      {"get_position 1", false},
      {"test_ray_against_world 4", false},
      {"add_ignore_geom_by_rays 2", false},
      {"set_position 1 0 0.6 0", true},
      {"set_linear_vel 1 0 0 1", true},
      {"set_angular_vel 1 0 1 0", true},
      {"set_rotation 1 0 0 0.5", true},
      {"set_geom_position 2 0 -0.6 0", true},
      {"create_ray 5 0 5 0 0 -1 0 10", true},
      {"update 0.02", true},
      {"remove_body 1", true},
  };
  std::string before = run("get_world_digest");
  for (const Case& c : cases) {
    std::string reply = run(c.command);
    ASSERT_TRUE(reply != "not found" && reply != "no col") << c.command << ": " << reply;
    std::string after = run("get_world_digest");
    EXPECT_EQ(after != before, c.changes) << c.command;
    before = after;
  }
}

TEST_F(world_digest, is_served_inside_a_collision_callback) {
  std::vector<std::string> nested;
  game().on_result = [&](int depth, std::string_view, std::string_view result) {
    if (depth > 0) nested.emplace_back(result);
  };
  game().add_callback_line(1, "phys: get_world_digest");
  ASSERT_EQ(run("register_on_collision 1"), "ok");
  ASSERT_EQ(run("set_position 1 0 2.4 0"), "ok");
  for (int i = 0; i < 50 && nested.empty(); ++i) ASSERT_EQ(run("update 0.02"), "ok");
  ASSERT_FALSE(nested.empty());
  EXPECT_EQ(nested[0].size(), 16u) << nested[0];
  EXPECT_EQ(nested[0].find_first_not_of("0123456789abcdef"), std::string::npos) << nested[0];
}

}  // namespace
}  // namespace phys

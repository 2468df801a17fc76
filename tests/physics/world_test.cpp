#include <gtest/gtest.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

using world = PluginTest;

TEST_F(world, init_creates_world_settings_and_the_probe_location) {
  init();
  ASSERT_TRUE(ctx().has_world());
  dVector3 gravity;
  dWorldGetGravity(ctx().world, gravity);
  EXPECT_FLOAT_EQ(gravity[1], -9.8f);
  EXPECT_FLOAT_EQ(dWorldGetLinearDamping(ctx().world), 0.01f);
  EXPECT_FLOAT_EQ(dWorldGetAngularDamping(ctx().world), 0.01f);
  EXPECT_EQ(game().locations.size(), 1u);
  EXPECT_NE(ctx().host_location, 0u);
}

TEST_F(world, second_init_builds_a_fresh_world) {
  init();
  dWorldID first = ctx().world;
  dCreateBox(ctx().space, 1, 1, 1);
  ASSERT_EQ(run("init"), "ok");
  EXPECT_TRUE(ctx().has_world());
  EXPECT_EQ(dSpaceGetNumGeoms(ctx().space), 0);
  EXPECT_EQ(run("update 0.02"), "ok");
  (void)first;
}

}  // namespace
}  // namespace phys

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define PHYS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYS_ASAN 1
#endif
#endif
#if defined(PHYS_ASAN)
#include <sanitizer/lsan_interface.h>
#define PHYS_LEAK_CHECK_OFF() __lsan_disable()
#define PHYS_LEAK_CHECK_ON() __lsan_enable()
#else
#define PHYS_LEAK_CHECK_OFF()
#define PHYS_LEAK_CHECK_ON()
#endif

#include "physics/ode_allocator.h"
#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

using world = PluginTest;

TEST_F(world, init_creates_world_settings_and_the_probe_location) {
  init();
  ASSERT_TRUE(parts().world != nullptr);
  dVector3 gravity;
  dWorldGetGravity(parts().world, gravity);
  EXPECT_FLOAT_EQ(gravity[1], -9.8f);
  EXPECT_FLOAT_EQ(dWorldGetLinearDamping(parts().world), 0.01f);
  EXPECT_FLOAT_EQ(dWorldGetAngularDamping(parts().world), 0.01f);
  EXPECT_EQ(game().locations.size(), 1u);
  EXPECT_NE(parts().host_location, 0u);
}

TEST_F(world, second_init_builds_a_fresh_world) {
  init();
  dWorldID first = parts().world;
  dCreateBox(parts().space, 1, 1, 1);
  ASSERT_EQ(run("init"), "ok");
  EXPECT_TRUE(parts().world != nullptr);
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 0);
  EXPECT_EQ(run("update 0.02"), "ok");
  (void)first;
}

// Memory that runs out inside ODE, at each of the allocations that one "update" of a world with
// contacts makes in turn: that update replies "no memory" and breaks the world, every later world
// command replies "ode failed", and "init" makes a working world again. Never a crash.
TEST_F(world, memory_running_out_inside_ode_breaks_the_world_until_init) {
  auto build_scene = [this] {
    init();
    ASSERT_EQ(run("create_geom_box 1 20 1 20"), "ok");
    for (int id = 1; id <= 3; ++id) {
      std::string name = std::to_string(id);
      ASSERT_EQ(run("create_body " + name), "ok");
      ASSERT_EQ(run("set_shape_box " + name + " 1 1 1"), "ok");
      ASSERT_EQ(run("set_position " + name + " " + name + " 0.9 0"), "ok");
    }
  };
  build_scene();
  ASSERT_EQ(run("update 0.02"), "ok");
  const std::string undisturbed = run("get_position 1");

  int failures = 0;
  for (int64_t allowed = 0; allowed < 10000; ++allowed) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    build_scene();
    // ODE's threading implementation is not exception safe: when an allocation fails halfway
    // through its job records, those it had made stay lost with the broken world (a few KB).
    PHYS_LEAK_CHECK_OFF();
    fail_ode_allocations_after(allowed);
    std::string reply = run("update 0.02");
    fail_ode_allocations_after(-1);
    PHYS_LEAK_CHECK_ON();
    if (reply == "ok") break;  // the update needs no more than that
    ++failures;
    ASSERT_EQ(reply, "no memory");
    EXPECT_EQ(run("get_position 1"), "ode failed");
    EXPECT_EQ(run("update 0.02"), "ode failed");
  }
  EXPECT_GT(failures, 0) << "the first update allocates nothing inside ODE";
  // A world made after the failures steps to the same bits as one made before them.
  build_scene();
  EXPECT_EQ(run("update 0.02"), "ok");
  EXPECT_EQ(run("get_position 1"), undisturbed);
}

// 140,000 static boxes, more than the hash space's table of tested pairs could index (it overflowed
// beyond about 131,000 geoms), with bodies falling onto them: every update works and the bodies
// come to rest on the boxes under them.
TEST_F(world, a_world_of_140000_geoms_steps_and_its_bodies_land) {
  init();
  constexpr int k_columns = 400, k_rows = 350;  // boxes 0.9 wide, 1 apart, tops at y = 0
  for (int i = 0; i < k_columns * k_rows; ++i) {
    std::string id = std::to_string(i + 1);
    ASSERT_EQ(run("create_geom_box " + id + " 0.9 0.5 0.9"), "ok");
    ASSERT_EQ(run("set_geom_position " + id + " " + std::to_string(i % k_columns - 200) +
                  " -0.25 " + std::to_string(i / k_columns - 175)),
              "ok");
  }
  for (int id = 1; id <= 10; ++id) {
    std::string name = std::to_string(id);
    ASSERT_EQ(run("create_body " + name), "ok");
    ASSERT_EQ(run("set_shape_box " + name + " 0.5 0.5 0.5"), "ok");
    // 0.05 above the box under it: it lands within 6 steps
    ASSERT_EQ(run("set_position " + name + " " + std::to_string(id * 30 - 160) + " 0.3 3"), "ok");
  }
  ASSERT_EQ(dSpaceGetNumGeoms(parts().space), k_columns * k_rows + 10);
  for (int step = 0; step < 12; ++step) ASSERT_EQ(run("update 0.02"), "ok") << "step " << step;
  for (int id = 1; id <= 10; ++id) {
    float x, y, z;
    std::string position = run("get_position " + std::to_string(id));
    ASSERT_EQ(std::sscanf(position.c_str(), "%f %f %f", &x, &y, &z), 3);
    EXPECT_NEAR(y, 0.25f, 0.02f) << "body " << id << " at " << position;
  }
}

}  // namespace
}  // namespace phys

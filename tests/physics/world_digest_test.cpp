#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

using world_digest_before_init = PluginTest;

// The digest as documented, from ODE's getters one field at a time and one hash over all the
// bytes: what the plug-in's walk (bodies in blocks read from their records, the space's geoms in
// blocks, one buffer after the other) must give.
std::string documented_digest(const PhysicsContext& ctx) {
  std::vector<unsigned char> bytes;
  auto add = [&](const void* data, size_t size) {
    auto first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
  };
  auto add_int = [&](int32_t value) { add(&value, sizeof value); };
  auto add_flag = [&](bool value) { bytes.push_back(value ? 1 : 0); };
  auto id_of = [](dBodyID body) { return user_data_to_id(dBodyGetData(body)); };
  for (const auto& [id, record] : ctx.bodies) {
    if (!record.body) continue;
    add_int(id);
    add(dBodyGetPosition(record.body), 3 * sizeof(dReal));
    add(dBodyGetQuaternion(record.body), 4 * sizeof(dReal));
    add(dBodyGetLinearVel(record.body), 3 * sizeof(dReal));
    add(dBodyGetAngularVel(record.body), 3 * sizeof(dReal));
    add_flag(dBodyIsEnabled(record.body));
  }
  for (int i = 0; i < dSpaceGetNumGeoms(ctx.space); ++i) {
    dGeomID geom = dSpaceGetGeom(ctx.space, i);
    dBodyID body = dGeomGetBody(geom);
    add_int(dGeomGetClass(geom));
    add_flag(dGeomIsEnabled(geom));
    add_flag(body);
    if (body) {
      add_int(id_of(body));
      continue;
    }
    add_int(user_data_to_id(dGeomGetData(geom)));
    add(dGeomGetPosition(geom), 3 * sizeof(dReal));
    for (int row = 0; row < 3; ++row) add(dGeomGetRotation(geom) + 4 * row, 3 * sizeof(dReal));
  }
  for (dJointID joint : ctx.joints) {
    for (int side = 0; side < 2; ++side) {
      dBodyID body = dJointGetBody(joint, side);
      add_int(body ? id_of(body) : 0);
      add_flag(body);
    }
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, XXH3_64bits(bytes.data(), bytes.size()));
  return text;
}

// 300 boxes under scattered ids (negative ones too) falling onto a floor among static boxes and
// rays, so that the walk crosses its blocks and buffers; then ids removed, re-used and only
// looked up, and the space's order stirred by the steps.
TEST_F(world_digest_before_init, is_the_documented_hash_of_the_documented_bytes) {
  init();
  run_ok({"create_geom_box 1 100 1 100", "set_geom_position 1 0 -0.5 0"});
  for (int i = 0; i < 300; ++i) {
    std::string id = std::to_string((i * 37) % 300 - 150);
    run_ok({"create_body " + id, "set_shape_box " + id + " 1 1 1"});
    std::string at = std::to_string((i % 20) * 1.5 - 15) + " " + std::to_string(1 + i / 20 * 1.2) +
                     " " + std::to_string((i % 7) * 0.3);
    ok("set_position " + id + " " + at);
    if (i % 50 == 0) {
      std::string geom = std::to_string(100 + i);
      run_ok({"create_geom_box " + geom + " 2 0.5 2", "create_ray " + geom + " 0 9 0 0 -1 0 20"});
    }
  }
  run_ok({"create_ball_joint 3 4", "create_ball_joint 5 0"});
  EXPECT_EQ(run("get_world_digest"), documented_digest(ctx()));
  for (int step = 0; step < 40; ++step) ASSERT_EQ(run("update 0.02"), "ok");
  EXPECT_EQ(run("get_world_digest"), documented_digest(ctx()));
  run_ok({"remove_body 7", "remove_body -150", "create_body 9", "set_offset 400 0 1 0"});
  for (int step = 0; step < 5; ++step) ASSERT_EQ(run("update 0.02"), "ok");
  EXPECT_EQ(run("get_world_digest"), documented_digest(ctx()));
}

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

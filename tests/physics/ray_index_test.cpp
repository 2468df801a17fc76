// The ray index against the pass it replaces: random worlds of boxes, spheres, capsules, static
// boxes, trimeshes and the ground, with ignored geoms, removed and re-created ids, disabled bodies,
// steps and re-initialisations, and random rays; every ray test must give the same reply and the
// same "ray_last_col" lines through the index as through dSpaceCollide2 of the whole space.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/ray_test.h"
#include "tests/physics/ray_fixture.h"
#include "text/text_format.h"

namespace phys {
namespace {

// A small mesh: a tent of four triangles over a 4 x 4 square, its ridge 2 high along z.
constexpr const char* k_tent_mesh =
    "load_trimesh \nv -2 0 -2\nv 2 0 -2\nv 2 0 2\nv -2 0 2\nv 0 2 -2\nv 0 2 2\n"
    "vn -0.707107 0.707107 0\nvn 0.707107 0.707107 0\n"
    "f 1//1 5//1 6//1\nf 1//1 6//1 4//1\nf 2//2 3//2 6//2\nf 2//2 6//2 5//2\n";

class RandomWorld {
 public:
  explicit RandomWorld(uint32_t seed) : random_(seed) {}

  // The id of the tent mesh in the current world, which its trimesh geoms use.
  std::string mesh = "0";

  float uniform(float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random_);
  }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  std::string real(float lo, float hi) { return std::to_string(uniform(lo, hi)); }
  std::string place() { return real(-20, 20) + " " + real(-1, 6) + " " + real(-20, 20); }
  std::string three(float lo, float hi) {
    return real(lo, hi) + " " + real(lo, hi) + " " + real(lo, hi);
  }

  // One command that changes the world.
  std::string change() {
    std::string body = std::to_string(pick(1, 40));
    std::string geom = std::to_string(pick(1, 12));
    switch (pick(0, 15)) {
      case 0: return "create_body " + body;
      case 1: return "set_shape_box " + body + " " + three(0.2f, 3);
      case 2: return "set_shape_sphere " + body + " " + real(0.1f, 2);
      case 3: return "set_shape_capsule " + body + " " + real(0.1f, 1) + " " + real(0.1f, 3);
      case 4: return "set_position " + body + " " + place();
      case 5: return "set_rotation " + body + " " + three(-3, 3);
      case 6: return "remove_body " + body;
      case 7:
        return "create_geom_box " + geom + " " + real(0.5f, 8) + " " + real(0.2f, 4) + " " +
               real(0.5f, 8);
      case 8: return "set_geom_position " + geom + " " + place();
      case 9: return "create_geom_trimesh " + geom + " " + mesh;
      case 10: return "remove_geom " + geom;
      case 11: return "add_ignore_body_by_rays " + body;
      case 12: return "add_ignore_geom_by_rays " + geom;
      case 13:
        return pick(0, 1) ? "remove_ignore_body_by_rays " + body
                          : "remove_ignore_geom_by_rays " + geom;
      // Far out of the world's bound: the next step disables the body and its geoms.
      case 14: return "set_position " + body + " 200000 0 0";
      default: return "update 0.02";
    }
  }

  // A ray: mostly short probes among the geoms, some long ones across the ground, some straight
  // down; ids are re-used, so earlier rays are replaced and stay in the world.
  std::string ray() {
    std::string text = "create_ray " + std::to_string(pick(1, 6)) + " " + place() + " ";
    int kind = pick(0, 3);
    if (kind == 0) return text + "0 -1 0 " + real(1, 20);
    text += real(-1, 1) + " " + real(-1, 0.5f) + " " + real(-1, 1) + " ";
    return text + (kind == 1 ? real(40, 120) : real(0.5f, 25));
  }

 private:
  std::mt19937 random_;
};

class ray_index : public RayTest {
 protected:
  // The bits of every body's position and rotation after a scene of boxes and balls landing on a
  // static box, a trimesh and the ground, with bodies moved by command between the steps; ray
  // tests between each step and those moves when `with_rays`.
  std::vector<uint32_t> scene_bits(bool with_rays) {
    init();
    dRandSetSeed(7);  // QuickStep orders its rows by ODE's random numbers
    ok("build_ground 6144 6144 128");
    std::string mesh = run(k_tent_mesh);
    ok("create_geom_trimesh 1 " + mesh);
    ok("create_geom_box 2 6 1 6");
    ok("set_geom_position 2 3 -0.5 0");
    for (int i = 1; i <= 30; ++i) {
      std::string id = std::to_string(i);
      ok("create_body " + id);
      ok(i % 3 ? "set_shape_box " + id + " 0.8 0.8 0.8" : "set_shape_sphere " + id + " 0.4");
      ok("set_position " + id + " " + std::to_string(i % 6 - 2.5f) + " " +
         std::to_string(1 + static_cast<float>(i / 6) * 0.9f) + " " + std::to_string(i % 5 - 2.0f));
    }
    for (int i = 1; i <= 4; ++i) ray(i, static_cast<float>(i) - 2, 8, 0.3f, 0, -1, 0, 12);
    for (int step = 0; step < 60; ++step) {
      ok("update 0.02");
      for (int i = 1; with_rays && i <= 4; ++i) hit(i);
      if (step % 4 == 0) ok("set_position " + std::to_string(step % 30 + 1) + " 0.5 3 0.5");
    }
    std::vector<uint32_t> bits;
    for (int i = 1; i <= 30; ++i) {
      dBodyID body = parts().bodies.at(i).body;
      const dReal* position = dBodyGetPosition(body);
      const dReal* rotation = dBodyGetQuaternion(body);
      for (float v : {position[0], position[1], position[2], rotation[0], rotation[1], rotation[2],
                      rotation[3]}) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        bits.push_back(b);
      }
    }
    return bits;
  }
};

TEST_F(ray_index, every_ray_test_answers_as_the_whole_space_pass_in_random_worlds) {
  game().set_terrain([](float x, float y) { return 200 * std::sin(x / 300) * std::cos(y / 200); });
  int tests = 0, hits = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomWorld world(seed);
    // Every world loads its mesh: "init" retires the meshes of the world before.
    auto start_world = [&] {
      init();
      world.mesh = run(k_tent_mesh);
      ASSERT_NE(world.mesh, "-1");
    };
    start_world();
    if (seed % 3 != 0) ok("build_ground 6144 6144 128");
    for (int i = 0; i < 120; ++i) run(world.change());
    for (int round = 0; round < 30; ++round) {
      for (int i = world.pick(0, 4); i > 0; --i) run(world.change());
      if (world.pick(0, 40) == 0) start_world();
      ok(world.ray());
      std::string id = std::to_string(world.pick(1, 6));
      diagnostics();
      std::string reply = run("test_ray_against_world " + id);
      std::string lines = diagnostics();
      char expected[128] = "no col";
      if (test_ray_by_space_pass(ctx(), std::stoi(id))) {
        const float* p = parts().ray_test.point;
        format_text(expected, sizeof expected, "%f %f %f", p[0], p[1], p[2]);
      }
      ASSERT_EQ(reply, expected) << "round " << round;
      ASSERT_EQ(lines, diagnostics()) << "round " << round;
      ++tests;
      hits += reply != "no col";
    }
  }
  // The worlds are meant to give both answers often.
  EXPECT_GT(hits, tests / 5);
  EXPECT_LT(hits, tests * 3 / 4);
}

// A ray test leaves the space's dirty geoms dirty (dSpaceCollide2 cleaned them, and a body moved
// by command after it then went to the front of the space's list, changing the next pass's pair
// order and with it the step's bits).
TEST_F(ray_index, ray_tests_leave_the_steps_after_them_unchanged) {
  std::vector<uint32_t> without = scene_bits(false);
  EXPECT_EQ(scene_bits(true), without);
}

}  // namespace
}  // namespace phys

#include "physics/ground.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "physics/ray_test.h"
#include "tests/physics/ray_fixture.h"

// While set, every allocation larger than this many bytes fails, as it would in a game process
// whose address space is used up.
static size_t g_fail_allocations_above = 0;

void* operator new(size_t size) {
  if (g_fail_allocations_above != 0 && size > g_fail_allocations_above) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined into a new-expression's cleanup, GCC takes the free() for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace phys {
namespace {

using ground = RayTest;

// The heightfields in the world's space.
int heightfields(dSpaceID space) {
  int count = 0;
  for (int i = 0; i < dSpaceGetNumGeoms(space); ++i) {
    count += dGeomGetClass(dSpaceGetGeom(space, i)) == dHeightfieldClass;
  }
  return count;
}

TEST_F(ground, samples_every_position_once_in_columns_of_descending_y) {
  std::vector<std::pair<float, float>> moves;
  game().on_location_move = [&](float x, float y) { moves.emplace_back(x, y); };
  ok("build_ground 16384 16384 32");
  ASSERT_EQ(moves.size(), 513u * 513u);
  EXPECT_EQ(game().height_queries, moves.size());
  EXPECT_EQ(moves[0], std::make_pair(-8192.0f, 8192.0f));
  EXPECT_EQ(moves[512], std::make_pair(-8192.0f, -8192.0f));
  EXPECT_EQ(moves[513], std::make_pair(-8160.0f, 8192.0f));
  EXPECT_EQ(moves.back(), std::make_pair(8192.0f, -8192.0f));
  EXPECT_EQ(parts().ground.heights.size(), moves.size());
}

TEST_F(ground, a_flat_terrain_at_256_rests_a_dropped_box_at_world_height_2) {
  game().set_terrain([](float, float) { return 256.0f; });
  ok("build_ground 16384 16384 32");
  dGeomID field = parts().ground.geom;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(dGeomGetCategoryBits(field), 16u);
  EXPECT_EQ(dGeomGetCollideBits(field), 0xFFFFFFFFu);
  EXPECT_EQ(dGeomGetData(field), nullptr);
  EXPECT_EQ(dGeomGetBody(field), nullptr);

  box_body(1, 3, 4, -7, 1);
  step(150);
  std::array<float, 3> p = position(1);
  // ODE lets a resting contact sink by a few thousandths.
  EXPECT_NEAR(p[1], 2.5f, 0.01f);
  EXPECT_NEAR(height_below(-20, 40), 2.0f, 1e-4f);
}

TEST_F(ground, a_height_the_host_gives_as_not_finite_reads_as_zero) {
  // Flat at 256, but not finite on the half of the grid with game X above 1000.
  game().set_terrain([](float x, float y) {
    if (x <= 1000) return 256.0f;
    return y > 0 ? NAN : INFINITY;
  });
  ok("build_ground 4096 4096 32");
  for (float h : parts().ground.heights) ASSERT_TRUE(h == 2.0f || h == 0.0f) << h;
  EXPECT_NEAR(height_below(-5, 3), 2.0f, 1e-4f);
  EXPECT_NEAR(height_below(12, 3), 0.0f, 1e-4f);
  EXPECT_NEAR(height_below(12, -3), 0.0f, 1e-4f);
}

TEST_F(ground, contact_queries_name_the_ground_by_zeros) {
  ok("build_ground 1024 1024 32");
  box_body(4, 0, 0.45f, 0, 1);
  ok("register_on_collision 7");
  ok("update 0.02");
  ASSERT_EQ(game().callbacks_run, 1u);
  std::string b1 = run("get_lc_b1"), b2 = run("get_lc_b2");
  std::string g1 = run("get_lc_g1"), g2 = run("get_lc_g2");
  EXPECT_EQ(g1, "0");
  EXPECT_EQ(g2, "0");
  // One side is the body, the other the ground.
  EXPECT_TRUE((b1 == "4" && b2 == "0") || (b1 == "0" && b2 == "4")) << b1 << " " << b2;
}

// Terrains whose relief tells the axes apart, in game units.
float slope(float x, float y) { return 0.25f * x - 0.125f * y + 300; }
float hills(float x, float y) {
  return 200 * std::sin(x / 1500) + 120 * std::cos(y / 900) + 0.005f * x * y / 128;
}

TEST_F(ground, the_surface_at_game_x_y_lies_at_the_terrain_height_over_128) {
  const struct {
    const char* name;
    game::Terrain terrain;
    float width, depth, step;
  } cases[] = {
      {"square, slope", slope, 16384, 16384, 32},
      {"square, hills", hills, 8192, 8192, 64},
      {"wide, slope", slope, 16384, 4096, 64},
      {"deep, hills", hills, 2048, 12288, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("init"), "ok");
    game().set_terrain(c.terrain);
    ok("build_ground " + std::to_string(c.width) + " " + std::to_string(c.depth) + " " +
       std::to_string(c.step));
    // Sample positions across the grid, its edges and corners included. The quarter turn is by
    // 1.57075, a little short of pi/2, which moves the edges by up to 0.005 world units, so the
    // outermost ones are probed half a game unit inside.
    const float inset = 0.5f;
    float half_w = c.width / 2 - inset, half_d = c.depth / 2 - inset;
    std::vector<float> xs = {-half_w, half_w}, ys = {-half_d, half_d};
    for (int k = -6; k <= 6; ++k) {
      xs.push_back(std::round(k * c.width / 14 / c.step) * c.step);
      ys.push_back(std::round(k * c.depth / 14 / c.step) * c.step);
    }
    for (float x : xs) {
      for (float y : ys) {
        float expected = c.terrain(x, y) / 128;
        // Half a game unit from a sample, the hills change by at most 0.2 game units.
        EXPECT_NEAR(height_below(x / 128, y / 128), expected, 0.01f) << "game " << x << " " << y;
      }
    }
    // Beyond the edges there is no ground.
    EXPECT_TRUE(std::isnan(height_below((c.width / 2 + 64) / 128, 0)));
    EXPECT_TRUE(std::isnan(height_below(0, (c.depth / 2 + 64) / 128)));
  }
}

TEST_F(ground, a_second_ground_replaces_the_first) {
  game().set_terrain([](float, float) { return 128.0f; });
  ok("build_ground 4096 4096 32");
  game().set_terrain(slope);
  ok("build_ground 8192 2048 64");
  EXPECT_EQ(heightfields(parts().space), 1);
  EXPECT_NEAR(height_below(10, -5), slope(1280, -640) / 128, 0.01f);
  // Beyond the second ground's depth, where only the first reached, nothing is left.
  EXPECT_TRUE(std::isnan(height_below(0, 12)));
  ok("build_ground 1024 1024 32");
  EXPECT_EQ(heightfields(parts().space), 1);
  EXPECT_EQ(parts().ground.heights.size(), 33u * 33u);
}

TEST_F(ground, values_that_make_no_usable_grid_keep_the_previous_ground) {
  game().set_terrain([](float, float) { return 128.0f; });
  ok("build_ground 1024 1024 32");
  dGeomID field = parts().ground.geom;
  uint64_t moves = game().location_moves;
  const char* refused[] = {
      "build_ground 0 1024 32",      "build_ground 1024 -1024 32",  "build_ground 1024 1024 0",
      "build_ground 1024 1024 -32",  "build_ground nan 1024 32",    "build_ground 1024 inf 32",
      "build_ground 1024 1024 1e39", "build_ground 16 1024 32",     "build_ground 1024 1024 0.5",
      "build_ground 131104 1024 32", "build_ground 1e30 1e30 1e27",
  };
  for (const char* command : refused) EXPECT_EQ(run(command), "bad value") << command;
  EXPECT_EQ(game().location_moves, moves);
  EXPECT_EQ(parts().ground.geom, field);
  EXPECT_EQ(parts().ground.width, 1024);
  EXPECT_NEAR(height_below(1, 1), 1.0f, 1e-4f);
  // 4097 samples along one axis is the most there may be.
  ok("build_ground 131072 64 32");
  EXPECT_EQ(parts().ground.samples_x, 4097);
  EXPECT_EQ(parts().ground.samples_y, 3);
  // A fraction of a step at the end adds no sample: 4096.5 game units in steps of 1 are 4097.
  ok("build_ground 4096.5 2 1");
  EXPECT_EQ(parts().ground.samples_x, 4097);
  EXPECT_EQ(run("build_ground 4097 2 1"), "bad value");
}

// Replacing the ground would destroy a geom of the space while "update" walks its pairs.
TEST_F(ground, a_collision_callback_cannot_rebuild_the_ground_inside_the_pass) {
  game().set_terrain([](float, float) { return 128.0f; });
  ok("build_ground 1024 1024 32");
  dGeomID field = parts().ground.geom;
  box_body(1, 0, 1.45f, 0, 1);  // sunk into the ground: a report on the first step
  ok("register_on_collision 7");
  game().add_callback_line(7, "phys: build_ground 2048 2048 32");
  std::vector<std::string> replies;
  game().on_result = [&](int depth, std::string_view, std::string_view result) {
    if (depth > 0) replies.emplace_back(result);
  };
  uint64_t moves = game().location_moves;
  ok("update 0.02");
  ASSERT_FALSE(replies.empty());
  for (const std::string& reply : replies) EXPECT_EQ(reply, "busy");
  EXPECT_EQ(parts().ground.geom, field);
  EXPECT_EQ(parts().ground.width, 1024);
  EXPECT_EQ(game().location_moves, moves);
  EXPECT_EQ(heightfields(parts().space), 1);
}

TEST_F(ground, a_failed_reservation_prints_builds_nothing_and_keeps_the_previous_ground) {
  game().set_terrain([](float, float) { return 128.0f; });
  ok("build_ground 1024 1024 32");
  dGeomID field = parts().ground.geom;
  uint64_t moves = game().location_moves;
  diagnostics();
  g_fail_allocations_above = 512 * 1024;
  std::string reply = run("build_ground 16384 16384 32");
  g_fail_allocations_above = 0;
  EXPECT_EQ(reply, "no memory");
  EXPECT_EQ(diagnostics(), "[PHYSICS] Malloc failed GetTerrainPlaneVertices\n");
  EXPECT_EQ(game().location_moves, moves);
  EXPECT_EQ(parts().ground.geom, field);
  EXPECT_EQ(heightfields(parts().space), 1);
  EXPECT_NEAR(height_below(1, 1), 1.0f, 1e-4f);
}

// Two ridges 256 game units high across each axis, their slopes meeting the flat at sample
// positions, so the heightfield holds them exactly.
float ridge(float t) {
  return std::max(0.0f, 256 - std::fabs(t - 1024)) + std::max(0.0f, 256 - std::fabs(t + 1024));
}

TEST_F(ground, a_ray_across_the_relief_answers_its_first_crossing_in_every_direction) {
  game().set_terrain([](float x, float y) { return ridge(x) + ridge(y); });
  ok("build_ground 4096 4096 32");
  // At world height 0.625 (game 80) a horizontal ray crosses each slope of both ridges, 6.625 and
  // 9.375 world units from the centre: four crossings, of which the first is nearest its origin.
  // (Crossings on a line of samples are left out: ODE drops some of those on one side.)
  const struct {
    float x, z, dx, dz;
    std::array<float, 3> first;
  } cases[] = {
      {-15, 0, 1, 0, {-9.375f, 0.625f, 0}}, {15, 0, -1, 0, {9.375f, 0.625f, 0}},
      {0, -15, 0, 1, {0, 0.625f, -9.375f}}, {0, 15, 0, -1, {0, 0.625f, 9.375f}},
      {-8, 0, 1, 0, {-6.625f, 0.625f, 0}},
  };
  for (const auto& c : cases) {
    ray(1, c.x, 0.625f, c.z, c.dx, 0, c.dz, 30);
    std::string reply = hit(1);
    ASSERT_NE(reply, "no col") << c.x << " " << c.z;
    std::array<float, 3> p = reals(reply);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.first[k], 1e-3f) << c.x << " " << c.z;
  }
}

TEST_F(ground, a_long_ray_over_many_ridges_answers_its_first_crossing) {
  // Ridges along game Y every 256 game units (2 world units), from -64 to 64 game units high;
  // sampled every 32, world height 0.5 cos(pi x) at x = k / 4. A ray at world height 0.25 crosses
  // the relief twice per ridge, 60 times over its length; the first crossing from x = -29.5 lies
  // between the samples at -28.5 (height 0) and -28.25 (0.354), at -28.5 + 0.25 * 0.25 / 0.354.
  game().set_terrain([](float x, float) { return 64 * std::cos(x * 2 * 3.14159265f / 256); });
  ok("build_ground 8192 8192 32");
  const float first = 28.5f - 0.25f * 0.25f / (0.5f * std::sqrt(0.5f));
  const struct {
    float x, z, dx, dz, length;
    std::array<float, 3> hit;
  } cases[] = {
      {-29.5f, 0.3f, 1, 0, 60, {-first, 0.25f, 0.3f}},
      {29.5f, -0.3f, -1, 0, 60, {first, 0.25f, -0.3f}},
      {-29.5f, -29.5f, 1, 1, 84, {-first, 0.25f, -first}},
      {-29.5f, 0.3f, 1, 0, 1.1f, {NAN, NAN, NAN}},  // ends short of the first crossing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.z));
    ray(1, c.x, 0.25f, c.z, c.dx, 0, c.dz, c.length);
    std::string reply = hit(1);
    if (std::isnan(c.hit[0])) {
      EXPECT_EQ(reply, "no col");
      continue;
    }
    ASSERT_NE(reply, "no col");
    std::array<float, 3> p = reals(reply);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.hit[k], 2e-3f) << reply;
  }
}

TEST_F(ground, update_reports_a_ray_over_the_ground_at_its_nearest_crossing) {
  const float first = 28.5f - 0.25f * 0.25f / (0.5f * std::sqrt(0.5f));
  const struct {
    const char* name;
    game::Terrain terrain;
    const char* ray;
    std::array<float, 3> reported;  // NaN: no report
  } cases[] = {
      {"over many ridges",
       [](float x, float) { return 64 * std::cos(x * 2 * 3.14159265f / 256); },
       "create_ray 1 -29.5 0.25 0.3 1 0 0 60",
       {-first, 0.25f, 0.3f}},
      {"straight down onto a flat ground",
       [](float, float) { return 128.0f; },
       "create_ray 1 3 5 4 0 -1 0 10",
       {3, 1, 4}},
      {"wholly below the hills", hills, "create_ray 1 -10 -5 3 1 0 0 20", {NAN, NAN, NAN}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("init"), "ok");
    game().set_terrain(c.terrain);
    ok("build_ground 8192 8192 32");
    ok(c.ray);
    ok("register_on_collision 7");
    uint64_t runs = game().callbacks_run;
    ok("update 0.02");
    if (std::isnan(c.reported[0])) {
      EXPECT_EQ(game().callbacks_run, runs);
      continue;
    }
    ASSERT_EQ(game().callbacks_run, runs + 1);
    std::array<float, 3> p = reals(run("get_lc_pos"));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.reported[k], 2e-3f);
    // Where the ray crosses once, the normal faces as ODE gives it for the pair in the order the
    // pass met it.
    const LastContact& last = parts().last_contact;
    dContactGeom direct[8];
    if (dCollide(last.side1.geom, last.side2.geom, 8, direct, sizeof(dContactGeom)) == 1) {
      std::array<float, 3> n = reals(run("get_lc_n"));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], direct[0].normal[k], 1e-3f) << k;
    }
  }
}

TEST_F(ground, a_ray_ground_contact_is_the_one_dcollide_gives_in_either_order) {
  game().set_terrain(slope);
  ok("build_ground 4096 4096 32");
  ray(1, 3.3f, 20, -4.1f, 0.1f, -1, 0.05f, 40);  // crosses the slope once
  dGeomID ray_geom = parts().rays.at(1), field = parts().ground.geom;
  for (auto [o1, o2] : {std::pair{ray_geom, field}, std::pair{field, ray_geom}}) {
    dContactGeom direct[8], ours;
    ASSERT_EQ(dCollide(o1, o2, 8, direct, sizeof(dContactGeom)), 1);
    ASSERT_EQ(collide_ray_with_heightfield(ctx(), o1, o2, ours), 1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ours.pos[k], direct[0].pos[k], 1e-4f) << k;
      EXPECT_NEAR(ours.normal[k], direct[0].normal[k], 1e-5f) << k;
    }
    EXPECT_NEAR(ours.depth, direct[0].depth, 1e-4f);
    EXPECT_EQ(ours.g1, o1);
    EXPECT_EQ(ours.g2, o2);
  }
}

TEST_F(ground, on_a_rough_terrain_no_crossing_lies_nearer_than_the_answer) {
  // A checkerboard of bumps one sample across, with a slow wave over it: a ray skimming it crosses
  // the relief more than 8 times on a few world units.
  game().set_terrain([](float x, float y) {
    const float pi = 3.14159265f;
    return 64 * std::cos(x * pi / 32) * std::cos(y * pi / 32) +
           20 * std::sin(x * 0.37f + y * 0.11f);
  });
  ok("build_ground 4096 4096 32");
  const std::array<float, 3> origins[] = {
      {10, 0, -5}, {10.07f, 0, -4.965f}, {10, 0.05f, -5}, {10.07f, 0.05f, -4.965f}};
  const float d[3] = {-1 / 1.118034f, 0.001f / 1.118034f, 0.5f / 1.118034f};
  for (const auto& o : origins) {
    SCOPED_TRACE(std::to_string(o[0]) + " " + std::to_string(o[1]));
    ray(1, o[0], o[1], o[2], d[0], d[1], d[2], 20);
    std::string reply = hit(1);
    ASSERT_NE(reply, "no col");
    std::array<float, 3> p = reals(reply);
    float distance = std::hypot(p[0] - o[0], p[1] - o[1], p[2] - o[2]);
    // The same ray, ending just short of the answer, meets nothing.
    ray(2, o[0], o[1], o[2], d[0], d[1], d[2], distance - 0.005f);
    EXPECT_EQ(hit(2), "no col") << reply;
  }
}

TEST_F(ground, rays_below_the_terrain_find_no_false_hit) {
  game().set_terrain(hills);
  ok("build_ground 4096 4096 32");
  // Wholly below the relief: horizontal and downward rays under the lowest point.
  ray(1, -10, -5, 3, 1, 0, 0, 20);
  ray(2, 4, -5, -7, 0, -1, 0, 10);
  ray(3, -10, -5, -10, 1, 0, 1, 25);
  EXPECT_EQ(hit(1), "no col");
  EXPECT_EQ(hit(2), "no col");
  EXPECT_EQ(hit(3), "no col");
}

}  // namespace
}  // namespace phys

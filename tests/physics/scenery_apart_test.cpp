// What our ODE adds to its hash space and heightfield collider, tried on ODE directly: the space
// that keeps fixed scenery and rays apart hands over every other pair in the order it has among
// all pairs, and stops when asked; a ground with block bounds gives the contacts it gives without
// them, and beyond its prune figure the same contacts, perhaps in another order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "physics/ode_types.h"

namespace phys {
namespace {

uint64_t g_random = 88172645463325252ull;

float random_between(float low, float high) {
  g_random ^= g_random << 13;
  g_random ^= g_random >> 7;
  g_random ^= g_random << 17;
  return low + (high - low) * static_cast<float>(static_cast<uint32_t>(g_random) >> 8) *
                   (1.0f / 16777216.0f);
}

class OdeWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    world = dWorldCreate();
  }
  void TearDown() override {
    dWorldDestroy(world);
    dCloseODE();
  }
  dWorldID world = nullptr;
};

using hash_space_apart = OdeWorld;

struct Pairs {
  std::vector<std::pair<dGeomID, dGeomID>> list;
  dSpaceID stop_in = nullptr;  // stop the collide at the pair list.size() reaches this many
  size_t stop_after = 0;
};

void record(void* data, dGeomID a, dGeomID b) {
  Pairs& pairs = *static_cast<Pairs*>(data);
  pairs.list.emplace_back(a, b);
  if (pairs.stop_in && pairs.list.size() == pairs.stop_after) dHashSpaceStopCollide(pairs.stop_in);
}

bool fixed(dGeomID g) { return !dGeomGetBody(g) && dGeomGetClass(g) != dRayClass; }
bool ray(dGeomID g) { return dGeomGetClass(g) == dRayClass; }

// Scenes of `count` geoms: each geom a box (on a body one time in `moving`) or, one time in
// `rays`, a ray; in a pile, spread, or huge (beyond the largest cell).
struct SceneCase {
  const char* name;
  int count;
  int moving;
  int rays;
  float spread;
  float huge;  // the share of boxes larger than the largest cell
};

TEST_F(hash_space_apart, hands_over_every_pair_but_those_within_a_group_in_the_same_order) {
  const SceneCase cases[] = {
      {"a pile, few bodies", 600, 30, 0, 0, 0},     {"a pile of rays and bodies", 400, 3, 2, 0, 0},
      {"spread, some huge", 800, 5, 20, 60, 0.05f}, {"all huge", 200, 4, 5, 10, 1},
      {"no body", 300, 1000000, 0, 5, 0.1f},        {"rays alone", 200, 1000000, 1, 2, 0},
  };
  for (const SceneCase& c : cases) {
    dSpaceID all = dHashSpaceCreate(nullptr), apart = dHashSpaceCreate(nullptr);
    dHashSpaceSetFixedApart(apart, 1);
    for (int i = 0; i < c.count; ++i) {
      float x = random_between(-c.spread, c.spread), z = random_between(-c.spread, c.spread);
      bool huge = random_between(0, 1) < c.huge;
      float side = huge ? random_between(1100, 3000) : random_between(0.1f, 3);
      bool is_ray = c.rays != 0 && i % c.rays == 0;
      dBodyID body = !is_ray && i % c.moving == 0 ? dBodyCreate(world) : nullptr;
      if (body) dBodySetPosition(body, x, 0, z);
      for (dSpaceID space : {all, apart}) {
        dGeomID g = is_ray ? dCreateRay(space, side) : dCreateBox(space, side, 1, side);
        if (is_ray) dGeomRaySet(g, x, 1, z, 1, -0.5f, 0.25f);
        if (body) dGeomSetBody(g, body);
        if (!body && !is_ray) dGeomSetPosition(g, x, 0, z);
        dGeomSetData(g, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
      }
    }
    Pairs from_all, from_apart;
    dSpaceCollide(all, &from_all, record);
    dSpaceCollide(apart, &from_apart, record);
    // The same pairs, by the numbers of their geoms.
    auto numbers = [](const Pairs& pairs, bool drop_groups) {
      std::vector<std::pair<intptr_t, intptr_t>> out;
      for (auto [a, b] : pairs.list) {
        if (drop_groups && ((fixed(a) && fixed(b)) || (ray(a) && ray(b)))) continue;
        out.emplace_back(reinterpret_cast<intptr_t>(dGeomGetData(a)),
                         reinterpret_cast<intptr_t>(dGeomGetData(b)));
      }
      return out;
    };
    EXPECT_EQ(numbers(from_apart, false), numbers(from_all, true)) << c.name;
    EXPECT_EQ(numbers(from_apart, false), numbers(from_apart, true)) << c.name;
    EXPECT_LT(from_apart.list.size(), from_all.list.size()) << c.name;
    // Stopped halfway, the pairs so far and no more.
    Pairs stopped;
    stopped.stop_in = apart;
    stopped.stop_after = from_apart.list.size() / 2;
    if (stopped.stop_after > 0) {
      dSpaceCollide(apart, &stopped, record);
      EXPECT_EQ(stopped.list.size(), stopped.stop_after) << c.name;
      EXPECT_TRUE(std::equal(stopped.list.begin(), stopped.list.end(), from_apart.list.begin()))
          << c.name;
    }
    dHashSpaceSetBufferLimit(apart, 1);  // freed after every collide, the same pairs again
    Pairs again;
    dSpaceCollide(apart, &again, record);
    EXPECT_EQ(again.list, from_apart.list) << c.name;
    dSpaceDestroy(all);
    dSpaceDestroy(apart);
  }
}

// A rough ground of `samples` x `samples` heights 0.25 apart, with block bounds (prune_cells and
// cell budget as given) or without.
struct Ground {
  std::vector<float> heights;
  int samples;
  dHeightfieldDataID data;
  dGeomID geom;

  static dReal sample(void* ground, int x, int z) {
    const Ground& g = *static_cast<const Ground*>(ground);
    return g.heights[static_cast<size_t>(x + z * g.samples)];
  }
  Ground(const std::vector<float>& h, int n, bool bounds, int prune, int budget)
      : heights(h), samples(n) {
    data = dGeomHeightfieldDataCreate();
    float width = static_cast<float>(n - 1) * 0.25f;
    dGeomHeightfieldDataBuildCallback(data, this, sample, width, width, n, n, 1, 0, 0, 0);
    if (bounds) dGeomHeightfieldDataBuildBlockBounds(data, prune, budget);
    geom = dCreateHeightfield(nullptr, data, 1);
  }
  ~Ground() {
    dGeomDestroy(geom);
    dGeomHeightfieldDataDestroy(data);
  }
  Ground(const Ground&) = delete;
  Ground& operator=(const Ground&) = delete;
};

using Contact = std::tuple<float, float, float, float, float, float, float>;

std::vector<Contact> contacts_of(dGeomID ground, dGeomID geom) {
  dContactGeom found[8];
  std::memset(found, 0, sizeof found);
  int count = dCollide(ground, geom, 8, found, sizeof(dContactGeom));
  std::vector<Contact> out;
  for (int i = 0; i < count; ++i) {
    const dContactGeom& c = found[i];
    out.emplace_back(c.pos[0], c.pos[1], c.pos[2], c.normal[0], c.normal[1], c.normal[2], c.depth);
  }
  return out;
}

using ground_bounds = OdeWorld;

TEST_F(ground_bounds, give_the_same_contacts_and_beyond_the_prune_figure_perhaps_reordered) {
  int reordered = 0, tried = 0;
  for (int t = 0; t < 60; ++t) {
    int n = 40 + t % 50;
    std::vector<float> heights(static_cast<size_t>(n * n));
    for (float& h : heights)
      h = t % 2 ? random_between(0, 1.5f) : std::floor(random_between(0, 4)) * 0.0625f;
    Ground plain(heights, n, false, 0, 0), bounded(heights, n, true, 0, 0),
        pruned(heights, n, true, 1, 0);
    float width = static_cast<float>(n - 1) * 0.25f;
    for (int g = 0; g < 6; ++g) {
      float size = random_between(0.3f, width * 0.6f);
      dGeomID geom = g % 3 == 0   ? dCreateBox(nullptr, size, random_between(0.2f, 2), size)
                     : g % 3 == 1 ? dCreateSphere(nullptr, size * 0.5f)
                                  : dCreateCapsule(nullptr, random_between(0.1f, 1), size);
      dGeomSetPosition(geom, random_between(0, width), random_between(-0.5f, 2.5f),
                       random_between(0, width));
      dMatrix3 rotation;
      dRFromEulerAngles(rotation, random_between(-0.5f, 0.5f), random_between(0, 6.28f),
                        random_between(-0.5f, 0.5f));
      dGeomSetRotation(geom, rotation);
      std::vector<Contact> expected = contacts_of(plain.geom, geom);
      EXPECT_EQ(contacts_of(bounded.geom, geom), expected) << t << " " << g;
      std::vector<Contact> left = contacts_of(pruned.geom, geom);
      reordered += left != expected;
      ++tried;
      std::sort(left.begin(), left.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(left, expected) << t << " " << g;
      dGeomDestroy(geom);
    }
  }
  EXPECT_LT(reordered * 100, tried) << "the order moves only where planes lie within dEpsilon";
}

TEST_F(ground_bounds, a_geom_cutting_more_than_the_budget_walks_its_deepest_cells) {
  const int n = 400;
  std::vector<float> heights(static_cast<size_t>(n * n));
  for (float& h : heights) h = random_between(0, 0.5f);
  Ground budgeted(heights, n, true, 1000, 256);
  dGeomID sphere = dCreateSphere(nullptr, 20);
  dGeomSetPosition(sphere, 50, 0.25f, 50);  // its centre in the ground: some 100,000 cells cut
  std::vector<Contact> found = contacts_of(budgeted.geom, sphere);
  EXPECT_EQ(dGeomHeightfieldDataZonesCut(budgeted.data), 1);
  EXPECT_EQ(dGeomHeightfieldDataZonesCut(budgeted.data), 0) << "counted since the last call";
  ASSERT_FALSE(found.empty());
  for (const Contact& c : found) EXPECT_GT(std::get<6>(c), 10.0f) << "deep, near the middle";
  dGeomSetPosition(sphere, 50, 20.45f, 50);  // resting on the top: walks what rises to it
  contacts_of(budgeted.geom, sphere);
  EXPECT_EQ(dGeomHeightfieldDataZonesCut(budgeted.data), 0);
  dGeomDestroy(sphere);
}

}  // namespace
}  // namespace phys

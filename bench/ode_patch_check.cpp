// Prints digests of what ODE's heightfield collider and hash space give on random scenes: every
// contact of a geom against a ground (rough, smooth, quantised, flat, and heights dEpsilon apart;
// boxes, spheres and capsules, turned and not), of large boxes tilted a little and sunk into
// rough grounds (far more cells than the box has corners, with any number of contacts asked),
// every contact and body of dynamic boxes coming to rest on rough ground, and the order in which
// the hash space hands over the pairs of scattered boxes, a plane of boxes and a pile in one spot.
// Built against our ODE and against Debian's (phys_ode_check_unpatched); scripts/bench-ode fails
// unless both print the same, which is what our patches promise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "physics/ode_types.h"

namespace {

uint64_t g_random = 88172645463325252ull;

uint32_t random32() {
  g_random ^= g_random << 13;
  g_random ^= g_random >> 7;
  g_random ^= g_random << 17;
  return static_cast<uint32_t>(g_random);
}

float random_between(float low, float high) {
  return low + (high - low) * static_cast<float>(random32() >> 8) * (1.0f / 16777216.0f);
}

// FNV-1a over the bytes given.
uint64_t g_digest = 1469598103934665603ull;
void mix(const void* bytes, size_t size) {
  const unsigned char* c = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    g_digest ^= c[i];
    g_digest *= 1099511628211ull;
  }
}

std::vector<float> g_heights;
int g_samples = 0;
dReal height_sample(void*, int x, int z) { return g_heights[x + z * g_samples]; }

// Our collider walks only the blocks of cells that rise to the geom once the data has block
// bounds (without a budget its contacts must stay Debian's); Debian's has no such call.
void build_block_bounds(dHeightfieldDataID data, bool wanted) {
#ifdef PHYS_UNPATCHED_ODE
  (void)data;
  (void)wanted;
#else
  if (wanted) dGeomHeightfieldDataBuildBlockBounds(data, 0, 0);
#endif
}

void check_heightfield() {
  for (int t = 0; t < 3000; ++t) {
    int kind = static_cast<int>(random32() % 5);
    g_samples = 20 + static_cast<int>(random32() % 60);
    g_heights.assign(static_cast<size_t>(g_samples * g_samples), 0);
    float base = kind == 3 ? random_between(1, 1.9f) : random_between(-2, 3);
    for (int i = 0; i < g_samples * g_samples; ++i) {
      float x = static_cast<float>(i % g_samples), z = static_cast<float>(i / g_samples);
      switch (kind) {
        case 0: g_heights[i] = base + random_between(0, 1.5f); break;
        case 1: g_heights[i] = base + std::sin(x * 0.2f) * std::cos(z * 0.3f); break;
        case 2: g_heights[i] = std::floor(random_between(0, 4)) * 0.0625f; break;
        case 3: g_heights[i] = base + static_cast<float>(random32() % 4) * 1.1920929e-07f; break;
        default: g_heights[i] = base;
      }
    }
    dHeightfieldDataID data = dGeomHeightfieldDataCreate();
    float width = static_cast<float>(g_samples - 1) * 0.25f;
    dGeomHeightfieldDataBuildCallback(data, nullptr, height_sample, width, width, g_samples,
                                      g_samples, 1, 0, 0, 0);
    build_block_bounds(data, t % 2 == 0);
    dGeomID ground = dCreateHeightfield(nullptr, data, 1);
    dQuaternion q;
    dQFromAxisAndAngle(q, 0, 1, 0, 1.57075f);
    dGeomSetQuaternion(ground, q);
    for (int g = 0; g < 4; ++g) {
      float size = random_between(0.1f, width * 0.6f);
      dGeomID geom;
      switch (random32() % 3) {
        case 0:
          geom = dCreateBox(nullptr, size, random_between(0.1f, 2),
                            random_between(0.1f, width * 0.6f));
          break;
        case 1: geom = dCreateSphere(nullptr, size * 0.5f); break;
        default: geom = dCreateCapsule(nullptr, random_between(0.1f, 1), size);
      }
      dGeomSetPosition(geom, random_between(-width / 2, width / 2), base + random_between(-1, 2.5f),
                       random_between(-width / 2, width / 2));
      dMatrix3 rotation;
      dRFromEulerAngles(rotation, random_between(-0.5f, 0.5f), random_between(0, 6.28f),
                        random_between(-0.5f, 0.5f));
      if (random32() % 3 == 0) dRSetIdentity(rotation);
      dGeomSetRotation(geom, rotation);
      dContactGeom contacts[8];
      std::memset(contacts, 0, sizeof contacts);
      int count = dCollide(ground, geom, 8, contacts, sizeof(dContactGeom));
      mix(&count, sizeof count);
      for (int i = 0; i < count; ++i) {
        mix(contacts[i].pos, sizeof(dReal) * 3);
        mix(contacts[i].normal, sizeof(dReal) * 3);
        mix(&contacts[i].depth, sizeof(dReal));
        mix(&contacts[i].side1, sizeof(int) * 2);
      }
      dGeomDestroy(geom);
    }
    dGeomDestroy(ground);
    dGeomHeightfieldDataDestroy(data);
  }
  std::printf("heightfield contacts %016llx\n", static_cast<unsigned long long>(g_digest));
}

void mix_contacts(const dContactGeom* contacts, int count, size_t stride) {
  mix(&count, sizeof count);
  for (int i = 0; i < count; ++i) {
    const dContactGeom& contact = *reinterpret_cast<const dContactGeom*>(
        reinterpret_cast<const char*>(contacts) + static_cast<size_t>(i) * stride);
    mix(contact.pos, sizeof(dReal) * 3);
    mix(contact.normal, sizeof(dReal) * 3);
    mix(&contact.depth, sizeof(dReal));
    mix(&contact.side1, sizeof(int) * 2);
  }
}

// A ground of `samples` x `samples` heights: rough as the game's noise terrain (heights to 0.5 in
// steps of 2^-25), rough in a few levels (many triangles share planes and heights), rough with a
// third of the heights dEpsilon apart near the top, or smooth hills.
void fill_ground(int kind, int samples) {
  g_samples = samples;
  g_heights.assign(static_cast<size_t>(samples * samples), 0);
  for (int i = 0; i < samples * samples; ++i) {
    float x = static_cast<float>(i % samples), z = static_cast<float>(i / samples);
    float rough = static_cast<float>(random32() >> 8) * (0.5f / 16777216.0f);
    switch (kind) {
      case 0: g_heights[i] = rough; break;
      case 1: g_heights[i] = static_cast<float>(random32() % 5) * 0.125f; break;
      case 2:
        g_heights[i] = random32() % 3 == 0
                           ? 0.4f + static_cast<float>(random32() % 4) * 1.1920929e-07f
                           : rough;
        break;
      default: g_heights[i] = 0.4f * std::sin(x * 0.11f) * std::cos(z * 0.07f);
    }
  }
}

dGeomID make_ground(dSpaceID space, float step, dHeightfieldDataID* data) {
  *data = dGeomHeightfieldDataCreate();
  float width = static_cast<float>(g_samples - 1) * step;
  dGeomHeightfieldDataBuildCallback(*data, nullptr, height_sample, width, width, g_samples,
                                    g_samples, 1, 0, 0, 0);
  build_block_bounds(*data, true);
  dGeomID ground = dCreateHeightfield(space, *data, 1);
#ifndef PHYS_UNPATCHED_ODE
  dGeomHeightfieldSetBufferLimit(ground, 1u << 14);  // freed after every large zone
#endif
  dQuaternion q;
  dQFromAxisAndAngle(q, 0, 1, 0, 1.57075f);
  dGeomSetQuaternion(ground, q);
  return ground;
}

// Boxes tens of cells wide, tilted by up to 0.1 and sunk up to 0.6 into the ground or just above
// it, against grounds of cells of several widths; 1 to 64 contacts asked.
void check_large_boxes() {
  g_digest = 1469598103934665603ull;
  const float steps[] = {0.25f, 0.3f, 0.5f, 1.0f};
  const int most[] = {1, 3, 4, 8, 8, 8, 16, 64};
  for (int t = 0; t < 150; ++t) {
    int kind = static_cast<int>(random32() % 4);
    float step = steps[random32() % 4];
    fill_ground(kind, 40 + static_cast<int>(random32() % 50));
    dHeightfieldDataID data;
    dGeomID ground = make_ground(nullptr, step, &data);
    float width = static_cast<float>(g_samples - 1) * step;
    for (int g = 0; g < 4; ++g) {
      float thickness = random_between(0.3f, 2);
      dGeomID box = dCreateBox(nullptr, random_between(0.2f, 0.7f) * width, thickness,
                               random_between(0.2f, 0.7f) * width);
      dGeomSetPosition(box, random_between(-width / 4, width / 4),
                       0.25f + thickness / 2 + random_between(-0.6f, 0.3f),
                       random_between(-width / 4, width / 4));
      dMatrix3 rotation;
      dRFromEulerAngles(rotation, random_between(-0.1f, 0.1f), random_between(0, 6.28f),
                        random_between(-0.1f, 0.1f));
      dGeomSetRotation(box, rotation);
      int asked = most[random32() % 8];
      std::vector<dContactGeom> contacts(static_cast<size_t>(asked));
      int count = dCollide(ground, box, asked, contacts.data(), sizeof(dContactGeom));
      mix_contacts(contacts.data(), count, sizeof(dContactGeom));
      dGeomDestroy(box);
    }
    dGeomDestroy(ground);
    dGeomHeightfieldDataDestroy(data);
  }
  std::printf("large box contacts %016llx\n", static_cast<unsigned long long>(g_digest));
}

struct RestingScene {
  dWorldID world;
  dJointGroupID joints;
};

void collide_with_ground(void* data, dGeomID a, dGeomID b) {
  RestingScene& scene = *static_cast<RestingScene*>(data);
  dContact contacts[8];
  int count = dCollide(a, b, 8, &contacts[0].geom, sizeof(dContact));
  mix_contacts(&contacts[0].geom, count, sizeof(dContact));
  for (int i = 0; i < count; ++i) {
    contacts[i].surface.mode = dContactBounce;
    contacts[i].surface.mu = dInfinity;
    contacts[i].surface.bounce = 0.1f;
    contacts[i].surface.bounce_vel = 0.1f;
    dJointID joint = dJointCreateContact(scene.world, scene.joints, &contacts[i]);
    dJointAttach(joint, dGeomGetBody(a), dGeomGetBody(b));
  }
}

// Dynamic boxes tens of cells wide dropped onto rough ground and stepped until they rest (and
// beyond): every contact of every step and where the bodies end.
void check_resting_boxes() {
  g_digest = 1469598103934665603ull;
  for (int t = 0; t < 6; ++t) {
    fill_ground(t % 3, 90);
    RestingScene scene{dWorldCreate(), dJointGroupCreate(0)};
    dWorldSetGravity(scene.world, 0, -9.8f, 0);
    dWorldSetLinearDamping(scene.world, 0.01f);
    dWorldSetAngularDamping(scene.world, 0.01f);
    dSpaceID space = dHashSpaceCreate(nullptr);
    dHeightfieldDataID data;
    make_ground(space, 0.25f, &data);
    dBodyID body = dBodyCreate(scene.world);
    float side = random_between(3, 16);
    dGeomID box = dCreateBox(space, side, 1, random_between(3, 16));
    dGeomSetBody(box, body);
    dMass mass;
    dMassSetBox(&mass, 1, side, 1, side);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, random_between(-2, 2), random_between(0.9f, 1.5f),
                     random_between(-2, 2));
    dMatrix3 rotation;
    dRFromEulerAngles(rotation, random_between(-0.1f, 0.1f), random_between(0, 6.28f),
                      random_between(-0.1f, 0.1f));
    dBodySetRotation(body, rotation);
    for (int step = 0; step < 150; ++step) {
      dSpaceCollide(space, &scene, collide_with_ground);
      dWorldQuickStep(scene.world, 0.02f);
      dJointGroupEmpty(scene.joints);
    }
    mix(dBodyGetPosition(body), sizeof(dReal) * 3);
    mix(dBodyGetQuaternion(body), sizeof(dReal) * 4);
    dSpaceDestroy(space);
    dGeomHeightfieldDataDestroy(data);
    dJointGroupDestroy(scene.joints);
    dWorldDestroy(scene.world);
  }
  std::printf("resting box contacts %016llx\n", static_cast<unsigned long long>(g_digest));
}

void record_pair(void*, dGeomID a, dGeomID b) {
  intptr_t pair[2] = {reinterpret_cast<intptr_t>(dGeomGetData(a)),
                      reinterpret_cast<intptr_t>(dGeomGetData(b))};
  mix(pair, sizeof pair);
}

dGeomID numbered_box(dSpaceID space, intptr_t number, float x, float y, float z, float sx, float sy,
                     float sz) {
  dGeomID box = dCreateBox(space, sx, sy, sz);
  dGeomSetPosition(box, x, y, z);
  dGeomSetData(box, reinterpret_cast<void*>(number));
  return box;
}

void check_hash_space() {
  g_digest = 1469598103934665603ull;
  for (int t = 0; t < 40; ++t) {  // scattered boxes of every size, some of them huge
    dSpaceID space = dHashSpaceCreate(nullptr);
    int count = 100 + static_cast<int>(random32() % 3000);
    float spread = random_between(1, 200);
    for (int i = 0; i < count; ++i) {
      bool huge = random32() % 50 == 0;
      bool long_one = random32() % 10 == 0;
      float sx = huge       ? random_between(1000, 5000)
                 : long_one ? random_between(1, 2000)
                            : random_between(0.01f, 5);
      float sy = huge ? 1 : random_between(0.01f, 5);
      float sz = huge ? random_between(1000, 5000) : random_between(0.01f, 5);
      float x = random_between(-spread, spread), y = random_between(-spread, spread) * 0.1f;
      numbered_box(space, i, x, y, random_between(-spread, spread), sx, sy, sz);
    }
    dSpaceCollide(space, nullptr, record_pair);
    dSpaceDestroy(space);
  }
  dSpaceID space = dHashSpaceCreate(nullptr);  // a plane of boxes, others among them, a pile
  intptr_t number = 0;
  for (int x = 0; x < 150; ++x) {
    for (int z = 0; z < 150; ++z) {
      numbered_box(space, number++, x - 75.0f, -0.25f, z - 75.0f, 0.9f, 0.5f, 0.9f);
    }
  }
  for (int i = 0; i < 3000; ++i) {
    float x = random_between(-75, 75), y = random_between(-1, 1), z = random_between(-75, 75);
    numbered_box(space, number++, x, y, z, random_between(0.2f, 3), random_between(0.2f, 3),
                 random_between(0.2f, 3));
  }
  for (int i = 0; i < 2500; ++i) numbered_box(space, number++, 0, 0, 0, 1, 1, 1);
  dSpaceCollide(space, nullptr, record_pair);
  dSpaceDestroy(space);
  std::printf("hash space pairs %016llx\n", static_cast<unsigned long long>(g_digest));
}

// Whether Debian's hash space loses track of the box's cells: it numbers a cell
// level * 1000 + x * 100 + y * 10 + z in unsigned arithmetic and steps along z by adding one to
// the index modulo the table's size, which is the cell's own index only while the number does
// not pass zero. A box of level 0 (cells of size 1) at x and y cells of 0 or more whose z cells
// run from below -(100 x + 10 y) to at least it passes zero, and Debian's space misses pairs there.
bool cells_pass_zero(dGeomID box) {
  dReal aabb[6];
  dGeomGetAABB(box, aabb);
  for (int axis = 0; axis < 3; ++axis) {
    if (aabb[2 * axis + 1] - aabb[2 * axis] > 1) return false;  // not of level 0
  }
  int low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = static_cast<int>(std::floor(aabb[2 * axis]));
    high[axis] = static_cast<int>(std::floor(aabb[2 * axis + 1]));
  }
  for (int x = std::max(low[0], 0); x <= high[0]; ++x) {
    for (int y = std::max(low[1], 0); y <= high[1]; ++y) {
      int base = 100 * x + 10 * y;
      if (low[2] + base < 0 && high[2] + base >= 0) return true;
    }
  }
  return false;
}

// Boxes of level 0 around the origin, negative coordinates among them. The pairs of boxes whose
// cells do not pass zero (see cells_pass_zero) come out alike and in one order from both ODEs;
// of the overlapping pairs with a box whose cells do, ours gives every one and Debian's misses
// some (two 0.8 boxes at (0.5, 0.5, 0.5) and (0.5, 0.5, -0.2) are one such pair). The line of
// those pairs is the one line where the two programs differ.
std::vector<std::pair<intptr_t, intptr_t>> g_pairs;
void keep_pair(void*, dGeomID a, dGeomID b) {
  g_pairs.emplace_back(reinterpret_cast<intptr_t>(dGeomGetData(a)),
                       reinterpret_cast<intptr_t>(dGeomGetData(b)));
}

void check_hash_space_around_the_origin() {
  dSpaceID space = dHashSpaceCreate(nullptr);
  std::vector<dGeomID> boxes;
  boxes.push_back(numbered_box(space, 0, 0.5f, 0.5f, 0.5f, 0.8f, 0.8f, 0.8f));
  boxes.push_back(numbered_box(space, 1, 0.5f, 0.5f, -0.2f, 0.8f, 0.8f, 0.8f));
  for (intptr_t i = 2; i < 600; ++i) {
    boxes.push_back(numbered_box(space, i, random_between(-3, 3), random_between(-3, 3),
                                 random_between(-3, 3), 0.8f, 0.8f, 0.8f));
  }
  g_pairs.clear();
  dSpaceCollide(space, nullptr, keep_pair);
  std::vector<bool> passes(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) passes[i] = cells_pass_zero(boxes[i]);
  g_digest = 1469598103934665603ull;
  for (const auto& pair : g_pairs) {
    if (!passes[static_cast<size_t>(pair.first)] && !passes[static_cast<size_t>(pair.second)]) {
      mix(&pair, sizeof pair);
    }
  }
  std::printf("hash space pairs around the origin, cells not passing zero %016llx\n",
              static_cast<unsigned long long>(g_digest));
  auto overlap = [&](size_t a, size_t b) {
    dReal p[6], q[6];
    dGeomGetAABB(boxes[a], p);
    dGeomGetAABB(boxes[b], q);
    for (int axis = 0; axis < 3; ++axis) {
      if (p[2 * axis] > q[2 * axis + 1] || q[2 * axis] > p[2 * axis + 1]) return false;
    }
    return true;
  };
  size_t expected = 0, found = 0;
  for (size_t a = 0; a < boxes.size(); ++a) {
    for (size_t b = a + 1; b < boxes.size(); ++b) {
      if ((passes[a] || passes[b]) && overlap(a, b)) ++expected;
    }
  }
  for (const auto& pair : g_pairs) {
    if (passes[static_cast<size_t>(pair.first)] || passes[static_cast<size_t>(pair.second)]) {
      ++found;
    }
  }
  std::printf("hash space pairs around the origin, cells passing zero: %zu of %zu\n", found,
              expected);
  dSpaceDestroy(space);
}

// Whether a geom is fixed: not a ray, and no body or a disabled one (a sleeping body).
bool fixed(dGeomID geom) {
  dBodyID body = dGeomGetBody(geom);
  return (!body || !dBodyIsEnabled(body)) && dGeomGetClass(geom) != dRayClass;
}

bool ray(dGeomID geom) { return dGeomGetClass(geom) == dRayClass; }

// Records the pairs that are neither both fixed scenery nor both rays. Our space, told to keep
// those apart, must hand over exactly these, in the order Debian's hands them over among all its
// pairs.
void record_pair_not_both_fixed(void*, dGeomID a, dGeomID b) {
  bool apart = (fixed(a) && fixed(b)) || (ray(a) && ray(b));
#ifdef PHYS_UNPATCHED_ODE
  if (apart) return;
#else
  if (apart) mix("pair kept apart", 15);  // never expected
#endif
  record_pair(nullptr, a, b);
}

// Scattered boxes of every size, some huge, a pile in one spot, some of them on bodies (some of
// those disabled, as sleeping bodies are) and rays among them, short and longer than the largest
// cell: the pairs of neither two fixed geoms nor two rays.
void check_hash_space_with_fixed_scenery() {
  g_digest = 1469598103934665603ull;
  dWorldID world = dWorldCreate();
  for (int t = 0; t < 40; ++t) {
    dSpaceID space = dHashSpaceCreate(nullptr);
#ifndef PHYS_UNPATCHED_ODE
    dHashSpaceSetFixedApart(space, t % 4 >= 2 ? dHashSpaceFixedDisabled : 1);
    if (t % 2 == 1) dHashSpaceSetBufferLimit(space, 1u << 16);
#endif
    int count = 100 + static_cast<int>(random32() % 3000);
    float spread = random_between(1, 200);
    int moving_share = 1 + static_cast<int>(random32() % 20);  // one in this many
    for (int i = 0; i < count; ++i) {
      bool huge = random32() % 50 == 0;
      bool in_pile = random32() % 4 == 0;
      float sx = huge ? random_between(1000, 5000) : random_between(0.01f, 5);
      float sy = huge ? 1 : random_between(0.01f, 5);
      float sz = huge ? random_between(1000, 5000) : random_between(0.01f, 5);
      float x = in_pile ? 0 : random_between(-spread, spread);
      float z = in_pile ? 0 : random_between(-spread, spread);
      float y = in_pile ? 0 : random_between(-spread, spread) * 0.1f;
      if (random32() % (t % 3 == 0 ? 4u : 40u) == 0) {
        dGeomID ray = dCreateRay(
            space, random32() % 4 == 0 ? random_between(1100, 3000) : random_between(1, 300));
        dGeomRaySet(ray, x, y, z, random_between(-1, 1), -1, random_between(-1, 1));
        dGeomSetData(ray, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        continue;
      }
      dGeomID box = numbered_box(space, i, x, y, z, sx, sy, sz);
      if (random32() % static_cast<uint32_t>(moving_share) == 0) {
        dBodyID body = dBodyCreate(world);
        dBodySetPosition(body, x, y, z);
        dGeomSetBody(box, body);
        if (t % 4 >= 2 && random32() % 2 == 0) dBodyDisable(body);
      }
    }
    for (int pass = 0; pass < 2; ++pass) dSpaceCollide(space, nullptr, record_pair_not_both_fixed);
    dSpaceDestroy(space);
  }
  dWorldDestroy(world);
  std::printf("hash space pairs without fixed or ray ones %016llx\n",
              static_cast<unsigned long long>(g_digest));
}

}  // namespace

int main() {
  dInitODE2(0);
  check_heightfield();
  check_large_boxes();
  check_resting_boxes();
  check_hash_space();
  check_hash_space_around_the_origin();
  check_hash_space_with_fixed_scenery();
  dCloseODE();
  return 0;
}

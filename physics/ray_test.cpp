#include "physics/ray_test.h"

#include <algorithm>
#include <cmath>

#include "physics/diagnostics.h"

namespace phys {
namespace {

constexpr int k_max_ray_contacts = 8;

// How far a contact may lie off the ray and still count as on it: a little float rounding at the
// scale of the ray's coordinates.
constexpr float k_on_ray_slack = 1e-3f;
constexpr float k_on_ray_relative_slack = 1e-5f;

// The ray under test, read once per pair.
struct RayLine {
  dVector3 origin;
  dVector3 direction;  // unit length
  float length;
  float slack;
};

RayLine read_ray(dGeomID ray) {
  RayLine line;
  dGeomRayGet(ray, line.origin, line.direction);
  line.length = dGeomRayGetLength(ray);
  float scale = std::max({std::fabs(line.origin[0]), std::fabs(line.origin[1]),
                          std::fabs(line.origin[2]), line.length});
  line.slack = k_on_ray_slack + k_on_ray_relative_slack * scale;
  return line;
}

// Whether a contact counts as a hit: its point is origin + depth * direction with the depth within
// the ray's length, and it is not exactly the world origin. ODE gives ray contacts their distance
// from the origin as depth; the check also drops points that a collider reports off the ray.
bool counts_as_hit(const RayLine& line, const dContactGeom& contact) {
  const dReal* p = contact.pos;
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return false;
  float depth = contact.depth;
  if (!(depth >= -line.slack && depth <= line.length + line.slack)) return false;
  float off = 0;
  for (int k = 0; k < 3; ++k) {
    off = std::max(off, std::fabs(p[k] - (line.origin[k] + depth * line.direction[k])));
  }
  return off <= line.slack;
}

bool ignored(const RayIgnoreList& list, dGeomID geom) {
  return std::find(list.begin(), list.end(), geom) != list.end();
}

// Keeps the ray's own nearest-triangle flag for the duration of a test; the test asks trimeshes
// for their nearest triangle, so that more than 8 triangles behind it cannot crowd it out.
class ClosestHitScope {
 public:
  explicit ClosestHitScope(dGeomID ray) : ray_(ray), previous_(dGeomRayGetClosestHit(ray)) {
    dGeomRaySetClosestHit(ray_, 1);
  }
  ~ClosestHitScope() { dGeomRaySetClosestHit(ray_, previous_); }
  ClosestHitScope(const ClosestHitScope&) = delete;
  ClosestHitScope& operator=(const ClosestHitScope&) = delete;

 private:
  dGeomID ray_;
  int previous_;
};

}  // namespace

bool test_ray_against_world(PhysicsContext& ctx, int32_t id) {
  RayTestState& test = ctx.ray_test;
  auto found = ctx.rays.find(id);
  test.ray = found != ctx.rays.end() ? found->second : nullptr;
  test.hit = false;
  if (!test.ray) return false;
  ClosestHitScope closest(test.ray);
  // The ray against the space, not the space against itself: only the ray's own pairs are walked.
  dSpaceCollide2(test.ray, reinterpret_cast<dGeomID>(ctx.space), &ctx, ray_near_callback);
  return test.hit;
}

void ray_near_callback(void* data, dGeomID o1, dGeomID o2) {
  PhysicsContext& ctx = *static_cast<PhysicsContext*>(data);
  RayTestState& test = ctx.ray_test;
  if (o1 == o2 || (o1 != test.ray && o2 != test.ray)) return;
  if (ignored(ctx.ray_ignore, o1) || ignored(ctx.ray_ignore, o2)) return;

  dContactGeom contacts[k_max_ray_contacts];
  int count = dCollide(o1, o2, k_max_ray_contacts, contacts, sizeof(dContactGeom));
  if (count <= 0) return;

  // Colliders return contacts in no particular order (trimeshes in tree order, heightfields
  // unordered), so every contact is looked at.
  RayLine line = read_ray(test.ray);
  const dContactGeom* nearest = nullptr;
  for (int i = 0; i < count; ++i) {
    if (counts_as_hit(line, contacts[i]) && (!nearest || contacts[i].depth < nearest->depth)) {
      nearest = &contacts[i];
    }
  }
  if (!nearest) return;

  const dReal* p = nearest->pos;
  diagnostic("ray_last_col %f %f %f\n", p[0], p[1], p[2]);
  if (!test.hit || nearest->depth < test.distance) {
    test.hit = true;
    test.distance = nearest->depth;
    for (int k = 0; k < 3; ++k) test.point[k] = p[k];
  }
}

void ray_forget_geom(PhysicsContext& ctx, dGeomID geom) {
  std::erase(ctx.ray_ignore, geom);
  if (ctx.ray_test.ray == geom) ctx.ray_test.ray = nullptr;
}

}  // namespace phys

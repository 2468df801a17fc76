#include "physics/ray_test.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "physics/ground.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/ray_index.h"
#include "text/diagnostics.h"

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

// The nearest of the contacts that count as hits, or null.
const dContactGeom* nearest_hit(const RayLine& line, const dContactGeom* contacts, int count) {
  const dContactGeom* nearest = nullptr;
  for (int i = 0; i < count; ++i) {
    if (counts_as_hit(line, contacts[i]) && (!nearest || contacts[i].depth < nearest->depth)) {
      nearest = &contacts[i];
    }
  }
  return nearest;
}

// A heightfield is met in pieces of the ray that cross this many sample spacings along world X or
// Z. ODE tests a ray against every cell under the ray's bounding box and returns at most 8 of its
// crossings in no order, so in one piece a long ray across the ground would cost the square of
// its length and could lose its nearest crossing. A steep ray crosses few cells and needs no cut.
constexpr float k_piece_samples = 8;
// A piece that still meets the heightfield 8 times is halved, down to this length.
constexpr float k_shortest_piece = 1.0f / 64;

// Tests the heightfield against the stretch [start, start + length] of the ray under test and
// leaves in `nearest` its nearest hit, with the depth measured from the ray's own origin.
bool nearest_in_stretch(const RayLine& line, dGeomID piece, dGeomID field, float start,
                        float length, dContactGeom& nearest) {
  dGeomRaySet(piece, line.origin[0] + start * line.direction[0],
              line.origin[1] + start * line.direction[1],
              line.origin[2] + start * line.direction[2], line.direction[0], line.direction[1],
              line.direction[2]);
  // A little past the stretch's end, so that a crossing on the seam of two pieces is not lost.
  dGeomRaySetLength(piece, length + line.slack);
  dContactGeom contacts[k_max_ray_contacts];
  int count = dCollide(piece, field, k_max_ray_contacts, contacts, sizeof(dContactGeom));
  if (count >= k_max_ray_contacts && length > k_shortest_piece) {
    float half = length / 2;
    return nearest_in_stretch(line, piece, field, start, half, nearest) ||
           nearest_in_stretch(line, piece, field, start + half, length - half, nearest);
  }
  for (int i = 0; i < count; ++i) contacts[i].depth += start;
  const dContactGeom* hit = nearest_hit(line, contacts, count);
  if (hit) nearest = *hit;
  return hit != nullptr;
}

// The nearest hit of the ray on a heightfield, piece by piece from the ray's origin.
bool nearest_on_heightfield(PhysicsContext& ctx, dGeomID ray, const RayLine& line, dGeomID field,
                            dContactGeom& nearest) {
  dReal box[6];
  dGeomGetAABB(field, box);
  // The part [t0, t1] of the ray (distances from its origin) inside the box, widened by the slack.
  float t0 = 0, t1 = line.length;
  if (!clip_line_to_box(line.origin, line.direction, box, 0, 0, line.slack, t0, t1)) return false;
  dGeomID& piece = ctx.ray_test.piece;
  if (!piece) piece = dCreateRay(nullptr, 1);
  dGeomRaySetFirstContact(piece, dGeomRayGetFirstContact(ray));
  dGeomRaySetBackfaceCull(piece, dGeomRayGetBackfaceCull(ray));
  dGeomRaySetClosestHit(piece, dGeomRayGetClosestHit(ray));
  // The only heightfield is the ground.
  float spacing = ctx.ground.step * k_game_to_world;
  float across = std::max(std::fabs(line.direction[0]), std::fabs(line.direction[2]));
  float reach = std::max(k_piece_samples * spacing, k_shortest_piece);
  float piece_length = across > 0 ? reach / across : INFINITY;
  for (float start = t0; start <= t1; start += piece_length) {
    float length = std::min(piece_length, t1 - start);
    if (nearest_in_stretch(line, piece, field, start, length, nearest)) return true;
  }
  return false;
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

// Sets the ray under test from its id; false when the id holds none.
bool start_test(PhysicsContext& ctx, int32_t id) {
  RayTestState& test = ctx.ray_test;
  auto found = ctx.rays.find(id);
  test.ray = found != ctx.rays.end() ? found->second : nullptr;
  test.hit = false;
  return test.ray != nullptr;
}

}  // namespace

bool test_ray_against_world(PhysicsContext& ctx, int32_t id) {
  if (!start_test(ctx, id)) return false;
  dGeomID ray = ctx.ray_test.ray;
  ClosestHitScope closest(ray);
  RayLine line = read_ray(ray);
  RaySegment segment;
  for (int k = 0; k < 3; ++k) {
    segment.origin[k] = line.origin[k];
    segment.direction[k] = line.direction[k];
  }
  segment.length = line.length;
  // A hit lies within the slack of the ray and on its geom, so within its box.
  segment.margin = 2 * line.slack;
  ctx.ray_index.refresh();
  // The same pairs, in the same order, as dSpaceCollide2 of the ray against the space, less those
  // whose boxes the segment misses, which cannot give a hit.
  for (dGeomID geom : ctx.ray_index.candidates(segment)) {
    if (dSpacePairPasses(geom, ray)) ray_near_callback(&ctx, ray, geom);
  }
  return ctx.ray_test.hit;
}

bool test_ray_by_space_pass(PhysicsContext& ctx, int32_t id) {
  if (!start_test(ctx, id)) return false;
  ClosestHitScope closest(ctx.ray_test.ray);
  dSpaceCollide2(ctx.ray_test.ray, reinterpret_cast<dGeomID>(ctx.space), &ctx, ray_near_callback);
  return ctx.ray_test.hit;
}

void ray_near_callback(void* data, dGeomID o1, dGeomID o2) {
  PhysicsContext& ctx = *static_cast<PhysicsContext*>(data);
  RayTestState& test = ctx.ray_test;
  if (o1 == o2 || (o1 != test.ray && o2 != test.ray)) return;
  if (ignored(ctx.ray_ignore, o1) || ignored(ctx.ray_ignore, o2)) return;

  RayLine line = read_ray(test.ray);
  dGeomID other = o1 == test.ray ? o2 : o1;
  dContactGeom contacts[k_max_ray_contacts];
  const dContactGeom* nearest = nullptr;
  if (dGeomGetClass(other) == dHeightfieldClass) {
    if (nearest_on_heightfield(ctx, test.ray, line, other, contacts[0])) nearest = &contacts[0];
  } else {
    // Colliders return contacts in no particular order (trimeshes in tree order), so every
    // contact is looked at.
    int count = dCollide(o1, o2, k_max_ray_contacts, contacts, sizeof(dContactGeom));
    nearest = nearest_hit(line, contacts, count);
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

int collide_ray_with_heightfield(PhysicsContext& ctx, dGeomID o1, dGeomID o2,
                                 dContactGeom& contact) {
  bool ray_first = dGeomGetClass(o1) == dRayClass;
  dGeomID ray = ray_first ? o1 : o2;
  if (!nearest_on_heightfield(ctx, ray, read_ray(ray), ray_first ? o2 : o1, contact)) return 0;
  // As dCollide(o1, o2) gives it: the geoms in the pair's order, the normal turned with them.
  contact.g1 = o1;
  contact.g2 = o2;
  if (!ray_first) {
    for (int k = 0; k < 3; ++k) contact.normal[k] = -contact.normal[k];
    std::swap(contact.side1, contact.side2);
  }
  return 1;
}

void ray_forget_geom(PhysicsContext& ctx, dGeomID geom) {
  std::erase(ctx.ray_ignore, geom);
  if (ctx.ray_test.ray == geom) ctx.ray_test.ray = nullptr;
}

}  // namespace phys

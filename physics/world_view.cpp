/*
 * Turns the live ODE state of a physics context into one plain record that can be drawn later. The
 * read goes through the body table first, for shapes and joints, then through the space for
 * bodiless geoms, rays and contacts, and ends with the recorded contact, the ray test and the
 * ground. Triangle lists and ground samples are costly to copy, so the reader keeps them between
 * calls and hands out shared pointers; a frame therefore stays valid after the reader moves on to
 * newer data.
 */
#include "physics/world_view.h"

#include <algorithm>
#include <cstring>

#include "physics/contact_report.h"
#include "physics/ode_types.h"
#include "physics/physics_context.h"
#include "physics/world_scale.h"

namespace phys {
namespace {

// A heightfield counts as ground even when it is not the geom the context currently holds, so none
// is listed among the statics.
bool is_ground(const PhysicsContext& ctx, dGeomID geom) {
  return dGeomGetClass(geom) == dHeightfieldClass || geom == ctx.ground.geom;
}

bool ignored_by_rays(const PhysicsContext& ctx, dGeomID geom) {
  return std::find(ctx.ray_ignore.begin(), ctx.ray_ignore.end(), geom) != ctx.ray_ignore.end();
}

void copy3(const dReal* from, float* to) {
  for (int i = 0; i < 3; ++i) to[i] = static_cast<float>(from[i]);
}

// The nearest point where the ray meets a geom that ray tests do not ignore.
bool nearest_hit(const PhysicsContext& ctx, dGeomID ray, float* point) {
  // Also the "nothing found" mark: the result is a hit only if some depth came in below it, and
  // otherwise point is left unwritten.
  dReal best = 1e30f;
  int count = dSpaceGetNumGeoms(ctx.space);
  for (int i = 0; i < count; ++i) {
    dGeomID other = dSpaceGetGeom(ctx.space, i);
    if (other == ray || dGeomGetClass(other) == dRayClass || !dGeomIsEnabled(other) ||
        ignored_by_rays(ctx, other)) {
      continue;
    }
    dContactGeom contact;
    // For a ray, ODE gives as depth the distance from the ray's start, so the smallest depth is
    // the nearest hit. With geoms met at 12 and then at 5, the second replaces the first; on a tie
    // the earlier geom in the space stays.
    if (dCollide(ray, other, 1, &contact, sizeof contact) > 0 && contact.depth < best) {
      best = contact.depth;
      copy3(contact.pos, point);
    }
  }
  return best < 1e30f;
}

bool has_last_contact(const LastContact& contact) {
  return contact.side1.geom || contact.side2.geom || contact.side1.frozen || contact.depth != 0;
}

// Contacts of the world as it stands, between a body's shape and anything but a ray or a
// triangle mesh, found by dCollide on pairs whose bounds overlap. The space's own collide pass is
// not used: it would mark its geoms clean, and the order in which moved geoms then join its list
// would change what the next step computes. Those colliders keep no state. At most a few per
// pair, and a bounded number in all; a world of very many geoms shows none.
constexpr size_t k_frame_contacts = 512;
// The pair loop grows with the square of this: 400 geoms make 79,800 pairs to look at. The limit
// is held against the space's whole count, rays and disabled geoms included.
constexpr int k_contact_geoms = 400;

void read_contacts(const PhysicsContext& ctx, std::vector<FrameContact>* out) {
  std::vector<dGeomID> geoms;
  int count = dSpaceGetNumGeoms(ctx.space);
  if (count > k_contact_geoms) return;
  for (int i = 0; i < count; ++i) {
    dGeomID g = dSpaceGetGeom(ctx.space, i);
    int kind = dGeomGetClass(g);
    if (kind != dRayClass && kind != dTriMeshClass && !dGeomIsSpace(g) && dGeomIsEnabled(g)) {
      geoms.push_back(g);
    }
  }
  for (size_t i = 0; i < geoms.size(); ++i) {
    dReal a[6];
    dGeomGetAABB(geoms[i], a);
    for (size_t j = i + 1; j < geoms.size(); ++j) {
      if (!dGeomGetBody(geoms[i]) && !dGeomGetBody(geoms[j])) continue;
      // Shapes of one body are fixed to each other, so an overlap between them is no contact.
      if (dGeomGetBody(geoms[i]) == dGeomGetBody(geoms[j])) continue;
      dReal b[6];
      dGeomGetAABB(geoms[j], b);
      // ODE orders bounds as min x, max x, min y, max y, min z, max z. The comparisons are strict,
      // so boxes that just touch, such as x 0..2 and x 2..3, still go on to dCollide.
      if (a[0] > b[1] || b[0] > a[1] || a[2] > b[3] || b[2] > a[3] || a[4] > b[5] || b[4] > a[5]) {
        continue;
      }
      dContactGeom contacts[4];
      int n = dCollide(geoms[i], geoms[j], 4, contacts, sizeof contacts[0]);
      for (int k = 0; k < n; ++k) {
        // Ends the whole scan, possibly in the middle of a pair; the contacts gathered so far stay
        // in the frame.
        if (out->size() >= k_frame_contacts) return;
        FrameContact& c = out->emplace_back();
        copy3(contacts[k].pos, c.position);
        copy3(contacts[k].normal, c.normal);
        dBodyID b1 = dGeomGetBody(geoms[i]), b2 = dGeomGetBody(geoms[j]);
        c.body1 = b1 ? body_id(b1) : 0;
        c.body2 = b2 ? body_id(b2) : 0;
      }
    }
  }
}

}  // namespace

WorldView WorldViewReader::read(const PhysicsContext& ctx) {
  WorldView frame;
  // Meshes met during this read. Lookups go to meshes_, which holds those of the previous read,
  // and this map replaces it at the end, so geoms that are gone drop out.
  std::map<dGeomID, Mesh> meshes;
  auto shape_of = [&](dGeomID g) {
    FrameShape shape;
    const dReal* p = dGeomGetPosition(g);
    const dReal* r = dGeomGetRotation(g);
    copy3(p, shape.position);
    // ODE stores a rotation as three rows of four, the fourth being padding: row 1, column 2 is
    // r[6] and goes to rotation[5].
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) shape.rotation[row * 3 + col] = r[row * 4 + col];
    }
    dReal box[6];
    dGeomGetAABB(g, box);
    for (int i = 0; i < 3; ++i) {
      shape.lo[i] = box[2 * i];
      shape.hi[i] = box[2 * i + 1];
    }
    switch (dGeomGetClass(g)) {
      case dBoxClass: {
        shape.kind = FrameShape::Kind::box;
        dVector3 sides;
        dGeomBoxGetLengths(g, sides);
        copy3(sides, shape.size);
        break;
      }
      case dSphereClass:
        shape.kind = FrameShape::Kind::sphere;
        shape.size[0] = dGeomSphereGetRadius(g);
        break;
      case dCapsuleClass:
      case dCylinderClass: {
        bool capsule = dGeomGetClass(g) == dCapsuleClass;
        shape.kind = capsule ? FrameShape::Kind::capsule : FrameShape::Kind::cylinder;
        dReal radius, length;
        if (capsule)
          dGeomCapsuleGetParams(g, &radius, &length);
        else
          dGeomCylinderGetParams(g, &radius, &length);
        shape.size[0] = radius;
        shape.size[1] = length;
        break;
      }
      case dTriMeshClass: {
        shape.kind = FrameShape::Kind::mesh;
        Mesh mesh;
        std::copy(shape.position, shape.position + 3, mesh.transform);
        std::copy(shape.rotation, shape.rotation + 9, mesh.transform + 3);
        auto known = meshes_.find(g);
        // The triangles are in world space, so they can be reused only at exactly the same
        // transform. A mesh that moved gets a new list, and older frames keep the one they share.
        if (known != meshes_.end() &&
            std::memcmp(known->second.transform, mesh.transform, sizeof mesh.transform) == 0) {
          mesh.triangles = known->second.triangles;
        } else {
          auto triangles = std::make_shared<std::vector<float>>();
          int count = dGeomTriMeshGetTriangleCount(g);
          triangles->reserve(static_cast<size_t>(count) * 9);
          for (int t = 0; t < count; ++t) {
            // A dVector3 has a fourth, unused element, so three floats per corner are copied, nine
            // per triangle.
            dVector3 v[3];
            dGeomTriMeshGetTriangle(g, t, &v[0], &v[1], &v[2]);
            for (const dVector3& corner : v)
              triangles->insert(triangles->end(), corner, corner + 3);
          }
          mesh.triangles = std::move(triangles);
        }
        shape.triangles = mesh.triangles;
        meshes.emplace(g, mesh);
        break;
      }
      default: break;
    }
    return shape;
  };

  // The body table is ordered by id: the frame lists the bodies in that order.
  for (const auto& [id, record] : ctx.bodies) {
    if (!record.body) continue;
    FrameBody& body = frame.bodies.emplace_back();
    body.id = id;
    copy3(dBodyGetPosition(record.body), body.position);
    copy3(dBodyGetLinearVel(record.body), body.velocity);
    const dReal* q = dBodyGetQuaternion(record.body);
    for (int i = 0; i < 4; ++i) body.quaternion[i] = q[i];
    copy3(dBodyGetAngularVel(record.body), body.angular_velocity);
    // A sleeping body is disabled in ODE too, but it is in the world as much as an awake one.
    body.enabled = !ctx.world_bodies.at(record.body).parked;
    body.unit = record.bound ? record.unit : 0;
    if (record.bound) {
      body.bind = record.bind_mode == k_bind_bone ? FrameBody::Bind::bone : FrameBody::Bind::unit;
    }
    for (dGeomID g = dBodyGetFirstGeom(record.body); g; g = dBodyGetNextGeom(g)) {
      if (dGeomGetClass(g) != dRayClass) body.shapes.push_back(shape_of(g));
    }
    // Joints other than contacts, each once: from the body that comes first.
    int joints = dBodyGetNumJoints(record.body);
    for (int j = 0; j < joints; ++j) {
      dJointID joint = dBodyGetJoint(record.body, j);
      if (dJointGetType(joint) == dJointTypeContact) continue;
      dBodyID b1 = dJointGetBody(joint, 0), b2 = dJointGetBody(joint, 1);
      int32_t id1 = b1 ? user_data_to_id(dBodyGetData(b1)) : 0;
      int32_t id2 = b2 ? user_data_to_id(dBodyGetData(b2)) : 0;
      // Both bodies of a joint list it, so one must be chosen. For ids 7 and 3 it is recorded when
      // body 3 is read; a joint with one body attached belongs to that body. The record keeps the
      // joint's own order, here 7 then 3.
      dBodyID first = b1 && b2 && id2 < id1 ? b2 : (b1 ? b1 : b2);
      if (first != record.body) continue;
      FrameJoint& out = frame.joints.emplace_back();
      out.body1 = id1;
      out.body2 = id2;
      dVector3 anchor;
      if (dJointGetType(joint) == dJointTypeUniversal) {
        dJointGetUniversalAnchor(joint, anchor);
        copy3(anchor, out.anchor);
      } else {
        // Joints of other types are drawn at the centre of the body being read.
        copy3(dBodyGetPosition(record.body), out.anchor);
      }
    }
  }
  if (ctx.space) {
    int count = dSpaceGetNumGeoms(ctx.space);
    for (int i = 0; i < count; ++i) {
      dGeomID g = dSpaceGetGeom(ctx.space, i);
      // Geoms with a body were already read through it above, and would appear twice here.
      if (dGeomGetClass(g) == dRayClass || is_ground(ctx, g) || dGeomGetBody(g) ||
          dGeomIsSpace(g)) {
        continue;
      }
      FrameStatic& s = frame.statics.emplace_back();
      s.id = dGeomGetData(g) ? user_data_to_id(dGeomGetData(g)) : 0;
      s.shape = shape_of(g);
    }
    for (const auto& [id, ray] : ctx.rays) {
      if (!ray) continue;
      FrameRay& r = frame.rays.emplace_back();
      r.id = id;
      dVector3 start, direction;
      dGeomRayGet(ray, start, direction);
      r.length = dGeomRayGetLength(ray);
      for (int k = 0; k < 3; ++k) {
        r.origin[k] = start[k];
        // ODE keeps the direction at unit length, so scaling by the length gives the far end.
        r.end[k] = start[k] + direction[k] * r.length;
      }
      r.hit = nearest_hit(ctx, ray, r.hit_point);
    }
    std::sort(frame.rays.begin(), frame.rays.end(),
              [](const FrameRay& a, const FrameRay& b) { return a.id < b.id; });
    read_contacts(ctx, &frame.contacts);
  }
  // Must come after both the bodies and the statics, since shape_of fills the new map and searches
  // the old one in both passes.
  meshes_ = std::move(meshes);
  if (has_last_contact(ctx.last_contact)) {
    frame.has_last_contact = true;
    std::copy(ctx.last_contact.position, ctx.last_contact.position + 3,
              frame.last_contact.position);
    std::copy(ctx.last_contact.normal, ctx.last_contact.normal + 3, frame.last_contact.normal);
    frame.last_contact.body1 = contact_body_id(ctx.last_contact.side1);
    frame.last_contact.body2 = contact_body_id(ctx.last_contact.side2);
  }
  if (ctx.ray_test.hit) {
    frame.ray_test_hit = true;
    std::copy(ctx.ray_test.point, ctx.ray_test.point + 3, frame.ray_test_point);
  }
  // The ground: a copy per "build_ground", shared by the frames that follow it.
  const GroundGrid& grid = ctx.ground;
  // Dropping the reader's copy does not affect earlier frames, which hold their own share.
  if (!grid.geom || grid.heights.empty()) {
    ground_.reset();
  } else if (!ground_ || ground_of_ != &ctx || ground_geom_ != grid.geom ||
             ground_size_ != grid.heights.size()) {
    auto ground = std::make_shared<FrameGround>();
    if (grid.step > 0 && grid.width > 0 && grid.depth > 0) {
      // Samples sit on both edges, hence one more than the steps: width 100 at step 10 gives 11.
      int nx = static_cast<int>(grid.width / grid.step) + 1;
      int nz = static_cast<int>(grid.depth / grid.step) + 1;
      // The computed grid must account for every stored height, or indexing by column and row
      // would go wrong. On a mismatch nx stays 0 and the frame gets no ground.
      if (static_cast<size_t>(nx) * static_cast<size_t>(nz) == grid.heights.size() && nx > 1 &&
          nz > 1) {
        ground->nx = nx;
        ground->nz = nz;
        // The grid is centred on the origin, and z falls as rows rise: with depth 100 and step 10,
        // row 0 is at 50 and row 10 at -50, before the division into world units.
        ground->x0 = -grid.width / 2 / k_game_units_per_world_unit;
        ground->z0 = grid.depth / 2 / k_game_units_per_world_unit;
        ground->spacing = grid.step / k_game_units_per_world_unit;
        ground->heights = grid.heights;
      }
    }
    ground_ = ground->nx > 0 ? std::shared_ptr<const FrameGround>(ground) : nullptr;
    ground_of_ = &ctx;
    ground_geom_ = grid.geom;
    ground_size_ = grid.heights.size();
  }
  frame.ground = ground_;
  return frame;
}

}  // namespace phys

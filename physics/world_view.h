// What a picture or a page shows of the physics world at one moment, read out of the context:
// shapes with their ids, rays and their hits, contacts, joints and the ground, in plain records
// without ODE, so frames of a run can be drawn after the run, all to one scale.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

struct PhysicsContext;

// One geom as drawn: world position and rotation (row-major 3x3, columns the local axes).
struct FrameShape {
  enum class Kind : uint8_t { box, sphere, capsule, cylinder, mesh, other };
  Kind kind = Kind::other;
  float position[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float size[3] = {0, 0, 0};  // box sides; sphere radius; capsule and cylinder radius, length
  float lo[3] = {0, 0, 0};    // the axis-aligned bounds
  float hi[3] = {0, 0, 0};
  // A triangle mesh's triangles in world space, nine floats each (shared by frames in which the
  // mesh has not moved).
  std::shared_ptr<const std::vector<float>> triangles;
};

struct FrameBody {
  int32_t id = 0;
  float position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float quaternion[4] = {1, 0, 0, 0};  // w, x, y, z
  float angular_velocity[3] = {0, 0, 0};
  bool enabled = true;  // false while parked beyond the world's bound
  std::vector<FrameShape> shapes;
  uint32_t unit = 0;  // the game unit it is bound to, or 0
  // How it is bound to the unit: it moves the unit (and its root bone), or one bone alone.
  enum class Bind : uint8_t { none, unit, bone };
  Bind bind = Bind::none;
};

// A static geom; id 0 for a shape that a removed body left behind.
struct FrameStatic {
  int32_t id = 0;
  FrameShape shape;
};

struct FrameRay {
  int32_t id = 0;
  float origin[3] = {0, 0, 0};
  float end[3] = {0, 0, 0};
  float length = 0;
  bool hit = false;  // where it first meets a geom that ray tests do not ignore
  float hit_point[3] = {0, 0, 0};
};

struct FrameContact {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  int32_t body1 = 0, body2 = 0;  // the bodies of its two sides, 0 for static geometry
};

// A joint between two bodies (body2 0 for one fixed to the world) at its anchor.
struct FrameJoint {
  float anchor[3] = {0, 0, 0};
  int32_t body1 = 0, body2 = 0;
};

// The ground's samples as world points (a copy shared by the frames of one "build_ground").
struct FrameGround {
  int nx = 0, nz = 0;                  // samples along world x and z
  double x0 = 0, z0 = 0, spacing = 1;  // world x of column 0, z of row 0, distance between samples
  std::vector<float> heights;          // column-major: heights[i * nz + j] at (x0 + i s, z0 - j s)

  double x(int i) const { return x0 + i * spacing; }
  double z(int j) const { return z0 - j * spacing; }
  double height(int i, int j) const {
    return heights[static_cast<size_t>(i) * static_cast<size_t>(nz) + static_cast<size_t>(j)];
  }
};

struct WorldView {
  std::vector<FrameBody> bodies;  // ascending id
  std::vector<FrameStatic> statics;
  std::vector<FrameRay> rays;
  std::vector<FrameJoint> joints;
  std::vector<FrameContact> contacts;  // the contacts of the world as it stands
  bool has_last_contact = false;
  FrameContact last_contact;  // the one recorded for the collision callbacks
  bool ray_test_hit = false;
  float ray_test_point[3] = {0, 0, 0};
  std::shared_ptr<const FrameGround> ground;
};

// Reads views out of one context, sharing what did not change since the last view.
class WorldViewReader {
 public:
  WorldView read(const PhysicsContext& ctx);

 private:
  const PhysicsContext* ground_of_ = nullptr;
  dGeomID ground_geom_ = nullptr;
  size_t ground_size_ = 0;
  std::shared_ptr<const FrameGround> ground_;
  // Trimesh triangles by geom, with the transform they were read at.
  struct Mesh {
    float transform[12];
    std::shared_ptr<const std::vector<float>> triangles;
  };
  std::map<dGeomID, Mesh> meshes_;
};

}  // namespace phys

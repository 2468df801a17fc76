// Triangle meshes read from text, addressed by their position in the library (the mesh id).
#pragma once

#include <cstdint>
#include <vector>

namespace phys {

// A vertex or a normal as ODE reads it: x, y, z and a fourth real that is always 0.
struct MeshVector {
  float x = 0, y = 0, z = 0, w = 0;
};
static_assert(sizeof(MeshVector) == 16);

// One triangle mesh: vertices, three 0-based indices per triangle and one normal per triangle.
struct MeshRecord {
  std::vector<MeshVector> vertices;
  std::vector<int32_t> indices;
  std::vector<MeshVector> face_normals;
  // XXH3 of the three arrays (mesh_content_hash): names the mesh in the world digest, whatever
  // id the process gave it.
  uint64_t content_hash = 0;
};

// Append-only. Trimesh geoms point into the records' arrays, so a record's arrays never move: the
// library grows by moving records, which hands over their element storage as it is.
using MeshLibrary = std::vector<MeshRecord>;

}  // namespace phys

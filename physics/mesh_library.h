// Triangle meshes read from text, named by mesh ids that count up for the life of the process and
// are never given twice. A mesh belongs to the world in which it was loaded: "init" retires every
// mesh loaded before it (the id stays taken and names nothing any more) and releases its storage,
// so what a world can load depends on that world's commands alone, never on earlier matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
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

// The bytes a mesh is counted for, the same on every build: 16 a vertex, 28 a triangle (three
// indices and a normal) and a fixed figure for the record.
constexpr size_t k_mesh_vertex_bytes = 16;
constexpr size_t k_mesh_triangle_bytes = 28;
constexpr size_t k_mesh_record_bytes = 128;
constexpr size_t mesh_bytes_of(size_t vertices, size_t triangles) {
  return k_mesh_record_bytes + vertices * k_mesh_vertex_bytes + triangles * k_mesh_triangle_bytes;
}

// The current world's meshes by id. Trimesh geoms point into the records' arrays, which never
// move: records live in a deque, which never moves an element when it grows at its end.
class MeshLibrary {
 public:
  // The record of a mesh of the current world, else null (an id never given, or retired).
  const MeshRecord* find(int32_t id) const {
    if (id < first_id_ || id - first_id_ >= static_cast<int64_t>(records_.size())) return nullptr;
    return &records_[static_cast<size_t>(id - first_id_)];
  }
  // The id the next mesh gets.
  int32_t next_id() const { return first_id_ + static_cast<int32_t>(records_.size()); }
  // Keeps a record just read and gives it the next id. May throw std::bad_alloc, keeping nothing.
  int32_t add(MeshRecord&& record) {
    records_.push_back(std::move(record));
    const MeshRecord& kept = records_.back();
    bytes_ += mesh_bytes_of(kept.vertices.size(), kept.face_normals.size());
    return next_id() - 1;
  }
  // Retires every mesh (no geom may use one any more) and releases their storage.
  void retire_all() {
    first_id_ = next_id();
    records_ = std::deque<MeshRecord>();
    bytes_ = 0;
  }
  // What the current world's meshes are counted for (mesh_bytes_of each).
  size_t bytes() const { return bytes_; }
  // The current world's meshes, in id order from first_id().
  const std::deque<MeshRecord>& records() const { return records_; }
  int32_t first_id() const { return first_id_; }

 private:
  std::deque<MeshRecord> records_;
  int32_t first_id_ = 0;
  size_t bytes_ = 0;
};

}  // namespace phys

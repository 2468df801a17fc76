// Reading triangle meshes from the OBJ subset that "load_trimesh" carries: "v", "vn" and "f" lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "physics/mesh_library.h"

namespace phys {

// What the first pass finds in a mesh text.
struct MeshTextCounts {
  size_t lines = 0;
  size_t vertices = 0;
  size_t faces = 0;
  size_t vertex_normals = 0;
};

// The first pass: classifies every line by its leading characters ("v ", "f ", "vn "). It reads
// the text only and allocates nothing.
MeshTextCounts count_mesh_elements(std::string_view text);

// Reserves the record's three arrays for what the first pass counted; the second pass appends.
void reserve_mesh_record(const MeshTextCounts& counts, MeshRecord& record);

// Reads a mesh text into a new record, keeps it in the library and returns its mesh id. A text
// that cannot be read (a bad number, a face naming a vertex or normal that does not exist, a line
// with too few values, an empty text) keeps nothing, prints one line naming the fault and returns
// -1. So does a mesh that needs more than `byte_room` bytes: mesh_bytes_of its vertices and
// triangles, and 16 bytes for each normal line while it is read. The room is checked after the
// first pass, before anything is reserved.
int32_t load_mesh_text(MeshLibrary& library, std::string_view text,
                       size_t byte_room = std::numeric_limits<size_t>::max());

// XXH3 of the record's three arrays: the same for the same mesh in every process.
uint64_t mesh_content_hash(const MeshRecord& record);

}  // namespace phys

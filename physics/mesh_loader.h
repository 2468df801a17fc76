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

// The first pass: classifies every line by its leading characters ("v ", "f ", "vn ") and reserves
// the record's three arrays for the second pass, which appends to them.
MeshTextCounts count_mesh_elements(std::string_view text, MeshRecord& record);

// Reads a mesh text into a new record, appends it to the library and returns its mesh id. A text
// that cannot be read (a bad number, a face naming a vertex or normal that does not exist, a line
// with too few values, an empty text) appends nothing, prints one line naming the fault and
// returns -1. So does a mesh that would take more than `byte_room` bytes (mesh_record_bytes).
int32_t load_mesh_text(MeshLibrary& library, std::string_view text,
                       size_t byte_room = std::numeric_limits<size_t>::max());

// XXH3 of the record's three arrays: the same for the same mesh in every process.
uint64_t mesh_content_hash(const MeshRecord& record);

// The bytes a record holds in the library: its arrays and the record itself.
size_t mesh_record_bytes(const MeshRecord& record);

}  // namespace phys

// The mesh text loader. Whatever the text, the loader either refuses it (-1, the library
// unchanged) or appends one record that ODE can be handed as it stands: three indices and one
// normal per triangle, every index naming a vertex, every vertex finite and inside the world
// bound, and the fourth real of every vertex and normal 0.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "physics/mesh_loader.h"
#include "physics/world_scale.h"
#include "text/diagnostics.h"

namespace {

void drop_diagnostics(void*, std::string_view) {}

void require(bool holds) {
  if (!holds) __builtin_trap();
}

bool in_bound(const phys::MeshVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
         std::fabs(v.x) <= phys::k_world_bound && std::fabs(v.y) <= phys::k_world_bound &&
         std::fabs(v.z) <= phys::k_world_bound && v.w == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  phys::set_diagnostic_target({drop_diagnostics, nullptr});
  phys::MeshLibrary library;
  require(library.add(phys::MeshRecord{}) == 0);  // one mesh loaded before, so ids start at 1
  size_t bytes = library.bytes();
  int32_t id =
      phys::load_mesh_text(library, std::string_view(reinterpret_cast<const char*>(data), size));
  if (id == -1) {
    require(library.next_id() == 1 && library.bytes() == bytes);
  } else {
    require(id == 1 && library.next_id() == 2);
    const phys::MeshRecord& mesh = *library.find(1);
    require(mesh.content_hash == phys::mesh_content_hash(mesh));
    require(mesh.indices.size() == 3 * mesh.face_normals.size());
    for (const phys::MeshVector& v : mesh.vertices) require(in_bound(v));
    for (int32_t index : mesh.indices) {
      require(index >= 0 && static_cast<size_t>(index) < mesh.vertices.size());
    }
    for (const phys::MeshVector& n : mesh.face_normals) {
      require(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && n.w == 0);
    }
  }
  phys::set_diagnostic_target({nullptr, nullptr});
  return 0;
}

// Warnings about a mesh text where the plug-in reads it differently from a modelling tool.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace phys {

struct MeshWarning {
  size_t line;  // 0 for the mesh text's first line
  std::string message;
};

// Faces with more than three corners (only the first triangle is built), faces whose first corner
// names no normal (the plug-in refuses such a mesh), and two blanks in a row (an empty token:
// a coordinate that fails the load, a corner without a vertex).
std::vector<MeshWarning> lint_mesh_text(std::string_view mesh_text);

}  // namespace phys

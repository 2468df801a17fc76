// The large mesh text that the loading benchmarks read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <tiny_obj_loader.h>
#include <vector>

namespace phys {

// A terrain-like grid of 1000 by 500 quads, each cut into two triangles: 1,000,000 triangles over
// 501,501 vertices, with 16 normals named by the faces' first corners.
inline const std::string& million_triangle_text() {
  static const std::string text = [] {
    constexpr int columns = 1000, rows = 500;
    std::string out = "load_trimesh # generated grid\n";
    out.reserve(46u << 20);
    char line[96];
    for (int r = 0; r <= rows; ++r) {
      for (int c = 0; c <= columns; ++c) {
        float height = static_cast<float>((c * 7 + r * 13) % 97) * 0.0123f;
        int n = std::snprintf(line, sizeof line, "v %.4f %.4f %.4f\n", c * 0.5f - 250.0f, height,
                              r * 0.5f - 125.0f);
        out.append(line, static_cast<size_t>(n));
      }
    }
    for (int i = 0; i < 16; ++i) {
      int n =
          std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", 0.01f * i, 0.9999f, -0.01f * i);
      out.append(line, static_cast<size_t>(n));
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        int a = r * (columns + 1) + c + 1, b = a + 1, d = a + columns + 1, e = d + 1;
        int normal = (r + c) % 16 + 1;
        int n = std::snprintf(line, sizeof line, "f %d//%d %d//%d %d//%d\nf %d//%d %d//%d %d//%d\n",
                              a, normal, d, normal, b, normal, b, normal, d, normal, e, normal);
        out.append(line, static_cast<size_t>(n));
      }
    }
    return out;
  }();
  return text;
}

inline constexpr size_t k_mesh_text_start = 13;  // after "load_trimesh" and one character

// Reads a string in place, so tinyobjloader's stream costs no copy of the text.
class ViewBuffer : public std::streambuf {
 public:
  explicit ViewBuffer(std::string_view text) {
    char* start = const_cast<char*>(text.data());
    setg(start, start, start + text.size());
  }
};

// What tinyobjloader builds from a text.
struct TinyObjMesh {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  bool ok = false;
};

// tinyobjloader's LoadObj over the text in memory, through a stream that copies none of it.
inline TinyObjMesh read_with_tinyobjloader(std::string_view text) {
  ViewBuffer buffer(text);
  std::istream stream(&buffer);
  TinyObjMesh mesh;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  mesh.ok = tinyobj::LoadObj(&mesh.attrib, &mesh.shapes, &materials, &warn, &err, &stream);
  return mesh;
}

}  // namespace phys

// A mesh exported by a modelling tool goes through "load_trimesh" and "create_geom_trimesh" and
// carries bodies. data/plinth.obj is Blender's OBJ export (triangulated, with normals and texture
// coordinates, flat shading) of a 4 by 1 by 4 slab with bevelled edges, standing on y = 0 with its
// top face at y = 1 between -1.9 and 1.9 in x and z.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

std::string read_plinth() {
  std::ifstream file(PHYS_TEST_DATA_DIR "/plinth.obj", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

using exported_mesh = BodyTest;

struct Vec {
  float x, y, z;
};

Vec corner(const MeshRecord& mesh, int32_t index) {
  const MeshVector& v = mesh.vertices.at(static_cast<size_t>(index));
  return {v.x, v.y, v.z};
}

// The unit normal of the triangle's winding, which the exporter keeps counter-clockwise seen from
// outside.
Vec winding_normal(Vec a, Vec b, Vec c) {
  Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return {n.x / length, n.y / length, n.z / length};
}

TEST_F(exported_mesh, loads_with_each_triangle_taking_its_own_normal) {
  const std::string text = read_plinth();
  ASSERT_FALSE(text.empty()) << "tests/physics/data/plinth.obj is missing";
  struct LineEnds {
    const char* name;
    std::string text;
  };
  const LineEnds cases[] = {{"as exported", text}, {"with \\r\\n line ends", with_crlf(text)}};
  for (const LineEnds& c : cases) {
    int32_t id = parts().meshes.next_id();
    ASSERT_EQ(run("load_trimesh " + c.text), std::to_string(id)) << c.name;
    const MeshRecord& mesh = *parts().meshes.find(id);
    // 56 "v" lines and 108 "f" lines; the 78 "vn" and "vt" lines stay outside the record.
    EXPECT_EQ(mesh.vertices.size(), 56u) << c.name;
    ASSERT_EQ(mesh.face_normals.size(), 108u) << c.name;
    ASSERT_EQ(mesh.indices.size(), 3 * 108u) << c.name;
    // Each face's first corner names the normal that the exporter computed for that face, so the
    // copied normal agrees with the winding of the three corners read from the same line.
    for (size_t t = 0; t < mesh.face_normals.size(); ++t) {
      Vec expected =
          winding_normal(corner(mesh, mesh.indices[3 * t]), corner(mesh, mesh.indices[3 * t + 1]),
                         corner(mesh, mesh.indices[3 * t + 2]));
      const MeshVector& n = mesh.face_normals[t];
      EXPECT_NEAR(n.x, expected.x, 2e-3f) << c.name << " triangle " << t;
      EXPECT_NEAR(n.y, expected.y, 2e-3f) << c.name << " triangle " << t;
      EXPECT_NEAR(n.z, expected.z, 2e-3f) << c.name << " triangle " << t;
    }
    if (id > 0) {
      EXPECT_EQ(mesh.vertices.size(), parts().meshes.find(0)->vertices.size());
      EXPECT_EQ(mesh.indices, parts().meshes.find(0)->indices) << c.name;
    }
  }
}

TEST_F(exported_mesh, bodies_dropped_on_it_come_to_rest_on_its_top_face) {
  ASSERT_EQ(run("load_trimesh " + read_plinth()), "0");
  ok("create_geom_trimesh 12 0");
  ok("register_on_collision 1");
  // A unit box and a sphere of radius 0.5 dropped onto the top face (y = 1) from 1.5 above it;
  // resting, each centre is 0.5 above the face, where it fell.
  struct Drop {
    int id;
    const char* shape;
    float x, z;
  };
  const Drop drops[] = {{3, "set_shape_box 3 1 1 1", 0.4f, -0.7f},
                        {4, "set_shape_sphere 4 0.5", -1.0f, 1.1f}};
  for (const Drop& d : drops) {
    make_body(d.id, d.x, 3, d.z);
    ok(d.shape);
  }
  step(150);
  for (const Drop& d : drops) {
    std::array<float, 3> at = position(d.id);
    EXPECT_NEAR(at[0], d.x, 1e-3f) << d.shape;
    EXPECT_NEAR(at[1], 1.5f, 1e-4f) << d.shape;  // less the contacts' give
    EXPECT_NEAR(at[2], d.z, 1e-3f) << d.shape;
    std::array<float, 3> velocity = reals(run("get_linear_velocity " + std::to_string(d.id)));
    for (float v : velocity) EXPECT_LT(std::fabs(v), 1e-3f) << d.shape;
  }
  // The landings were reported against the trimesh's geom id.
  std::string g1 = run("get_lc_g1"), g2 = run("get_lc_g2");
  EXPECT_TRUE((g1 == "12") != (g2 == "12")) << g1 << " " << g2;
}

}  // namespace
}  // namespace phys

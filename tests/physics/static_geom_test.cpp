/*
 * Drives the static geom commands through their text replies, then checks the ODE objects behind
 * them. The fixture gives each test a fresh world with one mesh, id 0. Tests create, move and
 * remove geoms by id, then compare the id map with the space, which can differ once an id is
 * reused, and probe the geoms with a small sphere. Diagnostic text accumulates, so tests that
 * compare it read it once beforehand to empty it.
 */
#include <string>

#include <gtest/gtest.h>

#include "physics/body_record.h"
#include "physics/ode_types.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

// A world with one loaded mesh: a 2 by 2 square in the plane y = 0, two triangles facing up.
class static_geom : public PluginTest {
 protected:
  void SetUp() override {
    init();
    ASSERT_EQ(run("load_trimesh v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nvn 0 1 0\n"
                  "f 1//1 3//1 2//1\nf 1//1 4//1 3//1"),
              "0");
    // Empties what loading printed, so a later comparison sees only the lines of the command under
    // test.
    diagnostics();
  }

  // Counts what the space holds rather than the id map, so a geom that no id reaches any more is
  // still counted.
  int geom_count() { return dSpaceGetNumGeoms(parts().space); }
  dGeomID geom(int id) { return parts().geoms.at(id); }

  // Whether a small probe sphere at (x, y, z) touches the geom.
  static bool touches(dGeomID geom, float x, float y, float z) {
    // With no space given, the probe never enters geom_count(); dCollide then tests just this
    // pair.
    dGeomID probe = dCreateSphere(nullptr, 0.1f);
    dGeomSetPosition(probe, x, y, z);
    dContactGeom contact;
    int count = dCollide(probe, geom, 1, &contact, sizeof contact);
    dGeomDestroy(probe);
    return count > 0;
  }
};

TEST_F(static_geom, box_takes_world_units_and_its_id) {
  EXPECT_EQ(run("create_geom_box 7 2 1 4"), "ok");
  EXPECT_EQ(run("set_geom_position 7 0 0.5 0"), "ok");
  dGeomID box = geom(7);
  dVector3 sides;
  dGeomBoxGetLengths(box, sides);
  EXPECT_EQ(sides[0], 2.0f);
  EXPECT_EQ(sides[1], 1.0f);
  EXPECT_EQ(sides[2], 4.0f);
  const dReal* at = dGeomGetPosition(box);
  EXPECT_EQ(at[0], 0.0f);
  EXPECT_EQ(at[1], 0.5f);
  EXPECT_EQ(at[2], 0.0f);
  EXPECT_EQ(dGeomGetBody(box), nullptr);
  EXPECT_EQ(user_data_to_id(dGeomGetData(box)), 7);
  EXPECT_EQ(dGeomGetCategoryBits(box), 1ul);
  EXPECT_EQ(dGeomGetCollideBits(box), 0xFFFFFFFFul);
  // The box spans y 0 to 1. A probe at 1.05 with radius 0.1 reaches down to 0.95 and touches; at
  // 1.2 it stops at 1.1 and misses.
  EXPECT_TRUE(touches(box, 0.9f, 1.05f, 1.9f));  // just above a top corner
  EXPECT_FALSE(touches(box, 0, 1.2f, 0));
}

TEST_F(static_geom, reused_id_repoints_and_remove_takes_only_the_newest) {
  ASSERT_EQ(run("create_geom_box 3 1 1 1"), "ok");
  dGeomID first = geom(3);
  ASSERT_EQ(run("create_geom_box 3 1 1 1"), "ok");
  EXPECT_NE(geom(3), first);
  EXPECT_EQ(geom_count(), 2);
  EXPECT_EQ(run("remove_geom 3"), "ok");
  EXPECT_EQ(geom_count(), 1);
  // The second box took over id 3, so the removal destroyed that one. The first stays in the
  // space, still solid, though no id leads to it.
  EXPECT_EQ(dSpaceGetGeom(parts().space, 0), first);
  EXPECT_TRUE(touches(first, 0, 0.55f, 0));
  // Gone, never made: "ok" and nothing changes.
  EXPECT_EQ(run("remove_geom 3"), "ok");
  EXPECT_EQ(run("remove_geom 99"), "ok");
  EXPECT_EQ(geom_count(), 1);
}

TEST_F(static_geom, commands_on_what_does_not_exist_create_nothing) {
  const CommandCase cases[] = {
      {"set_geom_position 5 1 2 3", "not found"},
      {"create_geom_trimesh 1 -1", "not found"},
      {"create_geom_trimesh 1 1", "not found"},  // the library's size
      {"create_geom_trimesh 1 2147483647", "not found"},
      {"create_geom_trimesh 1 x", "ok"},  // reads as mesh 0
      {"create_geom_box 2 0 1 1", "bad value"},
      {"create_geom_box 2 1 1 nan", "bad value"},
      {"set_geom_position 1 0 1e6 0", "bad value"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // The one geom comes from the "1 x" case. The order of the cases matters: geom 1 exists by the
  // last case, so its refusal is about the range, not a missing id.
  EXPECT_EQ(geom_count(), 1);
  EXPECT_EQ(run("set_geom_position 1 0 -1 0"), "ok");
}

TEST_F(static_geom, meshes_without_a_triangle_or_beyond_the_world_are_refused) {
  ASSERT_EQ(run("load_trimesh v 0 0 0\nv 1 0 0\nv 0 0 1"), "1");
  // A vertex beyond the world bound is refused by the loader, so no such mesh id exists.
  ASSERT_EQ(run("load_trimesh v 0 0 0\nv 200000 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1"), "-1");
  diagnostics();
  // Vertices without a face load and take id 1, but no geom can be made from them. The refused
  // load took no id, hence "not found" for 2.
  EXPECT_EQ(run("create_geom_trimesh 4 1"), "bad value");
  EXPECT_EQ(run("create_geom_trimesh 4 2"), "not found");
  EXPECT_EQ(geom_count(), 0);
  EXPECT_EQ(diagnostics(), "");
  EXPECT_EQ(run("update 0.02"), "ok");
}

TEST_F(static_geom, trimesh_prints_its_first_elements_and_collides) {
  EXPECT_EQ(run("create_geom_trimesh 9 0"), "ok");
  // Face indices are printed counted from zero: the first face, "1 3 2" in the text, becomes "0 2
  // 1".
  EXPECT_EQ(diagnostics(),
            "createGeom trimeshId 0\n"
            "v: -1.000000 0.000000 -1.000000\n"
            "i: 0 2 1\n"
            "n: 0.000000 1.000000 0.000000\n"
            "varr: -1.000000 0.000000 -1.000000\n"
            "after1\n"
            "after2\n");
  dGeomID mesh = geom(9);
  EXPECT_EQ(dGeomGetClass(mesh), dTriMeshClass);
  EXPECT_EQ(user_data_to_id(dGeomGetData(mesh)), 9);
  EXPECT_EQ(dGeomGetCategoryBits(mesh), 1ul);
  EXPECT_EQ(dGeomGetCollideBits(mesh), 0xFFFFFFFFul);
  EXPECT_TRUE(touches(mesh, 0.5f, 0.05f, 0.5f));
  EXPECT_EQ(run("set_geom_position 9 10 0 0"), "ok");
  EXPECT_FALSE(touches(mesh, 0.5f, 0.05f, 0.5f));
  EXPECT_TRUE(touches(mesh, 10.5f, 0.05f, 0.5f));
}

TEST_F(static_geom, trimeshes_of_one_mesh_share_its_arrays_and_nothing_else) {
  ASSERT_EQ(run("create_geom_trimesh 1 0"), "ok");
  ASSERT_EQ(run("create_geom_trimesh 2 0"), "ok");
  dTriMeshDataID first = dGeomTriMeshGetData(geom(1));
  EXPECT_NE(first, dGeomTriMeshGetData(geom(2)));
  // A later load moves the library's records; their arrays stay where ODE points.
  const MeshVector* vertices = parts().meshes.find(0)->vertices.data();
  for (int i = 0; i < 20; ++i) run("load_trimesh v 0 0 0");
  EXPECT_EQ(parts().meshes.find(0)->vertices.data(), vertices);
  EXPECT_EQ(run("remove_geom 1"), "ok");
  // Removing geom 1 must leave geom 2's data usable. This probe lies over the mesh's first
  // triangle, the one for geom 3 over its second.
  EXPECT_TRUE(touches(geom(2), 0.5f, 0.05f, -0.5f));
  EXPECT_EQ(run("create_geom_trimesh 3 0"), "ok");
  EXPECT_TRUE(touches(geom(3), -0.5f, 0.05f, 0.5f));
}

TEST_F(static_geom, init_drops_every_entry_and_retires_the_meshes) {
  ASSERT_EQ(run("create_geom_box 1 1 1 1"), "ok");
  ASSERT_EQ(run("create_geom_trimesh 2 0"), "ok");
  // The mesh is not loaded again after this second init, so id 0 must stop resolving along with
  // the geom ids.
  init();
  EXPECT_TRUE(parts().geoms.empty());
  EXPECT_EQ(geom_count(), 0);
  EXPECT_EQ(run("set_geom_position 1 0 0 0"), "not found");
  EXPECT_EQ(run("create_geom_trimesh 2 0"), "not found");
  EXPECT_EQ(geom_count(), 0);
}

}  // namespace
}  // namespace phys

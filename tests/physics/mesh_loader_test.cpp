/*
 * Feeds mesh texts to the "load_trimesh" command and checks the reply, the record kept in the mesh
 * store and the lines printed. Most tests go through the fixture's command line, so one load
 * exercises parsing, id assignment and diagnostics together; the last test calls the counting and
 * reserving functions directly. A good text replies with the next id and appends one record, while
 * a refused one replies "-1" and leaves the id counter alone. Ids and printed output carry over
 * from one load to the next within a test, so the order of the loads matters.
 */
#include "physics/mesh_loader.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

using mesh_loader = PluginTest;
using Vec = std::array<float, 3>;

// A mesh text and the record it must give.
struct LoadCase {
  const char* name;
  std::string text;
  std::vector<Vec> vertices;
  // Zero-based, three per face, while the text counts vertices from 1: the corners "4/7/2 1/3/1 2"
  // give 3, 0, 1.
  std::vector<int32_t> indices;
  // One per face, not one per "vn" line: two "vn" lines and a single face still give a single
  // entry.
  std::vector<Vec> normals;
};

// A mesh text that must be refused, and where and why.
struct RefusalCase {
  std::string text;
  // Counted from 1 within the mesh text, the command name left out.
  int line;
  const char* fault;
};

const char* k_triangle = "v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1";
const std::vector<Vec> k_triangle_vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};

// Drops the fourth component so that lists compare with plain triples, after checking that the
// loader left it zero.
std::vector<Vec> three(const std::vector<MeshVector>& list) {
  std::vector<Vec> out;
  for (const MeshVector& v : list) {
    EXPECT_EQ(v.w, 0.0f);
    out.push_back({v.x, v.y, v.z});
  }
  return out;
}

// Floats are compared exactly, which works because each expected value is the float nearest to the
// decimal or hex number in the text.
TEST_F(mesh_loader, texts_give_their_records) {
  const LoadCase cases[] = {
      {"plain triangle", k_triangle, k_triangle_vertices, {0, 1, 2}, {{0, 1, 0}}},
      {"crlf line ends",
       "v 0 0 0\r\nv 1 0 0\r\nv 0 0 1\r\nvn 0 1 0\r\nf 1//1 2//1 3//1\r\n",
       k_triangle_vertices,
       {0, 1, 2},
       {{0, 1, 0}}},
      {"comments, vt, o, g, s, extra tokens and indented lines are skipped",
       "# made by hand\no thing\ng part\nv 0 0 0 1 extra\nvt 0.5 1\nv 1 0 0\n  v 9 9 9\n\tv 9 9 "
       "9\n\n"
       "s 1\nv 0 0 1\nvn 0 1 0 0\nusemtl stone\nf 1/1/1 2/1/1 3/1/1 \n",
       k_triangle_vertices,
       {0, 1, 2},
       {{0, 1, 0}}},
      {"four corners give the triangle of the first three",
       "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1 4//1",
       {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
       {0, 1, 2},
       {{0, 1, 0}}},
      {"the first corner's third part names the normal, the others' do not matter",
       "v 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 1 1\nvn 1 0 0\nvn 0 1 0\nf 4/7/2 1/3/1 2\n",
       {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}},
       {3, 0, 1},
       {{0, 1, 0}}},
      {"a normal defined after the face is copied as zeros; vertices may come later",
       "vn 1 0 0\nf 3//2 2//1 1//2\nvn 0 1 0\nv 0 0 0\nv 1 0 0\nv 0 0 1",
       k_triangle_vertices,
       {2, 1, 0},
       {{0, 0, 0}}},
      {"numbers are read from the front of the token",
       "v 1.5x -2e1 +.5\r\nv \t3 0x1p1 7e-3junk\nv 1e5 -0 0.000000e-99",
       {{1.5f, -20, 0.5f}, {3, 2, 0.007f}, {1e5f, -0.0f, 0}},
       {},
       {}},
      {"no face lines load an empty triangle list", "v 1 2 3\nvn 0 1 0", {{1, 2, 3}}, {}, {}},
      {"no vertex lines at all load an empty record", "# nothing here\n", {}, {}, {}},
      {"a vertex on the world bound loads", "v 100000 0 -100000", {{100000, 0, -100000}}, {}, {}},
  };
  for (const LoadCase& c : cases) {
    // Read before the load, since a successful load moves the counter on by one.
    int32_t id = parts().meshes.next_id();
    ASSERT_EQ(run("load_trimesh " + c.text), std::to_string(id)) << c.name;
    ASSERT_EQ(parts().meshes.next_id(), id + 1) << c.name;
    // The newest record belongs to this case only if the load succeeded, hence the ASSERTs above;
    // after a refusal this would be the previous case's record, or none at all.
    const MeshRecord& record = parts().meshes.records().back();
    EXPECT_EQ(three(record.vertices), c.vertices) << c.name;
    EXPECT_EQ(record.indices, c.indices) << c.name;
    EXPECT_EQ(three(record.face_normals), c.normals) << c.name;
  }
}

TEST_F(mesh_loader, faulty_texts_are_refused_with_one_line_and_append_nothing) {
  // The range cases cover both ends: 1e39 exceeds the largest float, and 1e-40 is refused although
  // a float could hold it as a subnormal. A written zero with a tiny exponent, 0.000000e-99, is no
  // such case and loads.
  const RefusalCase cases[] = {
      {"v  1 2 3", 1, "invalid stof argument"},
      {"v 1 x 3", 1, "invalid stof argument"},
      {"v 1 2 3\nvn 0 - 0", 2, "invalid stof argument"},
      {"v 1e39 0 0", 1, "stof argument out of range"},
      {"v 0 -1e39 0", 1, "stof argument out of range"},
      {"v 1e-50 0 0", 1, "stof argument out of range"},
      {"v 1e-40 0 0", 1, "stof argument out of range"},
      {"v 1 abc 1e39", 1, "invalid stof argument"},  // the first bad token decides
      {"v 1 1e39 abc", 1, "stof argument out of range"},
      {"v inf 0 0", 1, "coordinate is not finite"},
      {"v 0 -Infinity 0", 1, "coordinate is not finite"},
      {"vn nan 0 0", 1, "coordinate is not finite"},
      {"v 0 0 0\nv 100001 0 0", 2, "vertex outside the world bound"},
      {"v 0 0 -1e30", 1, "vertex outside the world bound"},
      {"v 1 2", 1, "line has too few values"},
      {"v 1 2 ", 1, "line has too few values"},
      {"v\nv 1 2 3", 1, "line has too few values"},
      {"v 0 0 0\nvn", 2, "line has too few values"},
      {"f", 1, "line has too few values"},
      {"v 0 0 0\nvn 0 1 0\nf 1//1 1//1", 3, "line has too few values"},
      {std::string(k_triangle) + "\nf 1//1 2//1 4//1", 6, "face names no vertex"},
      {std::string(k_triangle) + "\nf 0//1 2//1 3//1", 6, "face names no vertex"},
      {std::string(k_triangle) + "\nf -1//1 2//1 3//1", 6, "face names no vertex"},
      {std::string(k_triangle) + "\nf 1//1  3//1", 6, "face names no vertex"},
      {std::string(k_triangle) + "\nf 1//1 a 3", 6, "face names no vertex"},
      {std::string(k_triangle) + "\nf 1 2 3", 6, "face names no normal"},
      {std::string(k_triangle) + "\nf 1/1 2 3", 6, "face names no normal"},
      {std::string(k_triangle) + "\nf 1// 2 3", 6, "face names no normal"},
      {std::string(k_triangle) + "\nf 1//0 2 3", 6, "face names no normal"},
      {std::string(k_triangle) + "\nf 1//2 2 3", 6, "face names no normal"},
  };
  // Takes id 0, so that a counter still at 1 after the loop proves that no refusal used up an id.
  ASSERT_EQ(run(std::string("load_trimesh ") + k_triangle), "0");
  for (const RefusalCase& c : cases) {
    // Discards what earlier loads printed, so the checks below see this case's output alone.
    diagnostics();
    EXPECT_EQ(run("load_trimesh " + c.text), "-1") << c.text;
    std::string printed = diagnostics();
    std::string expected_end =
        "[PHYSICS] load_trimesh failed at line " + std::to_string(c.line) + ": " + c.fault + "\n";
    // Only the end is compared, because the line count and first line are printed before the fault
    // is found.
    EXPECT_TRUE(printed.ends_with(expected_end)) << c.text << "\n" << printed;
    // These two lines belong to a finished load; either one here would mean the loader reported
    // success before refusing.
    EXPECT_EQ(printed.find("load trimeshId"), std::string::npos) << c.text;
    EXPECT_EQ(printed.find("first elem"), std::string::npos) << c.text;
  }
  EXPECT_EQ(parts().meshes.next_id(), 1);
  EXPECT_EQ(run(std::string("load_trimesh ") + k_triangle), "1");
}

TEST_F(mesh_loader, prints_its_lines_in_order) {
  // The line end after the command name is the separator and not a line of the text: one vertex
  // line plus the five of the triangle make 6. The carriage return stays in the echoed first line.
  EXPECT_EQ(run(std::string("load_trimesh\n") + "v 0.5 2 -3\r\n" + k_triangle), "0");
  EXPECT_EQ(diagnostics(),
            "lines size 6\n"
            "first line v 0.5 2 -3\r\n"
            "first elem 0.500000 2.000000 -3.000000\n"
            "load trimeshId 0\n");

  // Without vertices there is no first element to show, so zeros are printed and the load still
  // succeeds.
  EXPECT_EQ(run("load_trimesh # no vertices"), "1");
  EXPECT_EQ(diagnostics(),
            "lines size 1\nfirst line # no vertices\nfirst elem 0.000000 0.000000 0.000000\n"
            "load trimeshId 1\n");

  // The fault is on the second line, so the header lines appear but neither the first element nor
  // an id does.
  EXPECT_EQ(run("load_trimesh v 1 2 3\nv 1 2"), "-1");
  EXPECT_EQ(diagnostics(),
            "lines size 2\nfirst line v 1 2 3\n"
            "[PHYSICS] load_trimesh failed at line 2: line has too few values\n");
}

TEST_F(mesh_loader, empty_texts_are_refused) {
  // The one character after the command name is passed over whatever it is, so "load_trimeshX" has
  // an empty text just like the other two.
  for (const char* text : {"load_trimesh", "load_trimesh ", "load_trimeshX"}) {
    EXPECT_EQ(run(text), "-1") << text;
    EXPECT_EQ(diagnostics(), "lines size 0\n[PHYSICS] load_trimesh failed: empty mesh text\n")
        << text;
  }
  // One line end is one empty line: a text, if one without vertices.
  EXPECT_EQ(run("load_trimesh \n"), "0");
  // Finding the record under id 0 also shows that the three refusals above took no id.
  EXPECT_TRUE(parts().meshes.find(0)->vertices.empty());
}

// "init" retires the meshes loaded before it: their ids are not given again and name nothing.
TEST_F(mesh_loader, ids_keep_counting_across_init_and_retire_with_their_world) {
  init();
  EXPECT_EQ(run(std::string("load_trimesh ") + k_triangle), "0");
  // Puts the mesh to use in a geom, so the next "init" has to retire a mesh that the old world
  // still refers to.
  ok("create_geom_trimesh 1 0");
  init();
  EXPECT_EQ(parts().meshes.find(0), nullptr);
  EXPECT_EQ(run("create_geom_trimesh 1 0"), "not found");
  EXPECT_EQ(run(std::string("load_trimesh ") + k_triangle), "1");
  ASSERT_NE(parts().meshes.find(1), nullptr);
  EXPECT_EQ(parts().meshes.find(1)->indices, (std::vector<int32_t>{0, 1, 2}));
  ok("create_geom_trimesh 1 1");
}

TEST(mesh_loader_counts, first_pass_counts_by_leading_characters) {
  // "v" and "f" alone, "vt", "vn" without its blank and an indented "v" count as nothing.
  MeshTextCounts counts =
      count_mesh_elements("v 1 2 3\nv\nvt 0 0\nvn 0 1 0\nvn\nf 1 2 3\nf\n v 1 1 1\nf a\n");
  // The line end after "f a" starts no tenth line.
  EXPECT_EQ(counts.lines, 9u);
  EXPECT_EQ(counts.vertex_normals, 1u);
  EXPECT_EQ(counts.vertices, 1u);
  // "f a" counts although it could not load: this pass only sizes the record, and judging a line
  // is left to the second pass, which refuses even the bare "v" and "f" ignored here.
  EXPECT_EQ(counts.faces, 2u);
  // Reserved for the second pass, which appends.
  MeshRecord record;
  reserve_mesh_record(counts, record);
  EXPECT_TRUE(record.vertices.empty());
  // Two counted faces need 2 * 3 = 6 indices and one normal each; the capacity may be larger, so
  // only the lower bound is checked.
  EXPECT_GE(record.indices.capacity(), 6u);
  EXPECT_GE(record.face_normals.capacity(), 2u);
}

}  // namespace
}  // namespace phys

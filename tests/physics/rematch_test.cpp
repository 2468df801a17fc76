// A rematch builds the same world: the same map in a fresh game, after a match of itself and after
// a match of another map that filled the mesh library gets every mesh it loads and steps to the
// same digest; the mesh ids may differ, "-1" may not. And the library's memory stays bounded over
// any number of matches, each loading meshes of its own.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/context_parts.h"
#include "tests/physics/heap_in_use.h"
#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

#if defined(__SANITIZE_ADDRESS__)
#define PHYS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYS_TEST_SANITIZED 1
#endif
#endif

namespace phys {
namespace {

// A grid mesh of columns x rows quads cut into two triangles each, lifted by `lift` (so that
// meshes of different lifts differ in content), with one normal.
std::string grid_mesh(int columns, int rows, float lift) {
  std::string out = "load_trimesh \n";
  out.reserve(static_cast<size_t>(columns + 1) * (rows + 1) * 28 +
              static_cast<size_t>(columns) * rows * 48);
  char line[128];
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= columns; ++c) {
      float height = lift + static_cast<float>((c * 7 + r * 13) % 97) * 0.001f;
      int n = std::snprintf(line, sizeof line, "v %.3f %.4f %.3f\n", c * 0.25f - columns * 0.125f,
                            height, r * 0.25f - rows * 0.125f);
      out.append(line, static_cast<size_t>(n));
    }
  }
  out += "vn 0 1 0\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      int a = r * (columns + 1) + c + 1, b = a + 1, d = a + columns + 1, e = d + 1;
      int n = std::snprintf(line, sizeof line, "f %d//1 %d//1 %d//1\nf %d//1 %d//1 %d//1\n", a, d,
                            b, b, d, e);
      out.append(line, static_cast<size_t>(n));
    }
  }
  return out;
}

// A game process: one plug-in over one simulated game for several matches, its diagnostic lines
// dropped.
class GameProcess {
 public:
  GameProcess() : previous_(set_diagnostic_target({[](void*, std::string_view) {}, nullptr})) {}
  ~GameProcess() {
    session_.reset();
    set_diagnostic_target(previous_);
  }

  // The replies of one match of a map that loads the mesh and drops boxes and balls on it; the
  // reply to the load, the mesh id, is left out.
  std::vector<std::string> play(const std::string& mesh_text) {
    std::vector<std::string> replies;
    auto send = [&](const std::string& command) {
      replies.push_back(command + " -> " + session_->run(command));
    };
    send("init");
    std::string mesh = session_->run(mesh_text);
    replies.push_back(mesh == "-1" ? "the mesh was refused" : "the mesh loaded");
    replies.push_back("create_geom_trimesh 1 MESH -> " +
                      session_->run("create_geom_trimesh 1 " + mesh));
    for (int id = 1; id <= 8; ++id) {
      std::string n = std::to_string(id);
      send("create_body " + n);
      send(id % 2 ? "set_shape_box " + n + " 0.5 0.5 0.5" : "set_shape_sphere " + n + " 0.3");
      send("set_position " + n + " " + std::to_string(id - 4.5f) + " 2 " + std::to_string(id % 3));
    }
    for (int step = 0; step < 40; ++step) send("update 0.02");
    send("get_position 1");
    send("get_world_digest");
    return replies;
  }

  PhysicsContext& ctx() { return session_->ctx; }

 private:
  DiagnosticTarget previous_;
  std::unique_ptr<PluginSession> session_ = std::make_unique<PluginSession>();
};

// The map's mesh is a million triangles, 36 MB of the library's 48 MiB: once the library outlived
// "init", the second match in a process got "-1" while a fresh game got its mesh.
TEST(rematch, builds_the_same_world_as_a_fresh_game) {
  const std::string map_mesh = grid_mesh(1000, 500, 0);
  const std::string other_mesh = grid_mesh(1150, 500, 0.5f);  // 41 MB of the library
  std::vector<std::string> fresh = GameProcess().play(map_mesh);
  ASSERT_EQ(fresh[1], "the mesh loaded");
  {
    GameProcess game;
    game.play(map_mesh);
    EXPECT_EQ(game.play(map_mesh), fresh) << "after a match of the same map";
  }
  {
    GameProcess game;
    ASSERT_EQ(game.play(other_mesh)[1], "the mesh loaded");
    EXPECT_EQ(game.play(map_mesh), fresh) << "after a match of another mesh-heavy map";
  }
}

// 50 matches, each loading a different mesh of 41 MB of the library: every one loads, the library
// holds the current match's mesh alone, and the heap is where it was after the first match.
TEST(rematch, fifty_matches_of_different_meshes_keep_the_library_bounded) {
#ifdef PHYS_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator keeps freed memory in quarantine";
#endif
  std::string mesh = grid_mesh(1150, 500, 0);
  // Each match's mesh differs from the others in its first vertex's height, written in place.
  size_t height_at = mesh.find(' ', mesh.find("\nv ") + 3) + 1;
  GameProcess game;
  size_t after_first = 0;
  for (int match = 0; match < 50; ++match) {
    SCOPED_TRACE("match " + std::to_string(match));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06.4f", match * 0.01f);
    mesh.replace(height_at, 6, digits, 6);
    std::vector<std::string> replies = game.play(mesh);
    ASSERT_EQ(replies[1], "the mesh loaded");
    EXPECT_EQ(parts_of(game.ctx()).meshes.records().size(), 1u);
    EXPECT_GT(parts_of(game.ctx()).meshes.bytes(), 40u * 1000 * 1000);
    if (match == 0) after_first = heap_in_use();
  }
  EXPECT_LT(heap_in_use(), after_first + (1u << 20)) << after_first << " bytes after the first";
}

}  // namespace
}  // namespace phys

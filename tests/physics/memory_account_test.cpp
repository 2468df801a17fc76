// The memory account: what it counts follows from the current world alone, a command past its limit
// replies "no memory" and changes nothing, and lookups that only read make no record.
#include "physics/memory_account.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/body_fixture.h"

namespace phys {
namespace {

constexpr const char* k_mesh =
    "load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvn 0 1 0\nf 1//1 3//1 2//1\nf 2//1 3//1 "
    "4//1";

// A world with something of every kind the account counts.
const char* const k_world[] = {
    "build_ground 512 512 64",
    "create_body 1",
    "set_shape_box 1 1 1 1",
    "create_body 2",
    "set_shape_sphere 2 0.5",
    "create_ball_joint 1 2",
    "create_geom_box 3 1 1 1",
    "create_ray 4 0 5 0 0 -1 0 10",
    "add_ignore_geom_by_rays 3",
    "register_on_collision 9",
    "set_offset 5 1 2 3",
    "create_body 1",  // body 1's first body stays in the world, unnamed
};

class memory_account : public BodyTest {
 protected:
  void build() {
    for (const char* command : k_world_commands()) ASSERT_EQ(run(command), "ok") << command;
    std::string mesh = run(k_mesh);
    ASSERT_EQ(run("create_geom_trimesh 6 " + mesh), "ok");
  }
  static const std::vector<const char*>& k_world_commands();
};

const std::vector<const char*>& memory_account::k_world_commands() {
  static const std::vector<const char*> commands(std::begin(k_world), std::end(k_world));
  return commands;
}

TEST_F(memory_account, counts_the_current_world_alone) {
  build();
  size_t first = account_bytes(ctx());
  namespace cost = account_cost;
  size_t expected =
      3 * cost::body + 3 * cost::geom + cost::geom /* trimesh */ + cost::geom /* ground */ +
      cost::ray + cost::joint + cost::callback + 2 * cost::trimesh_triangle + cost::ground +
      9 * 9 * cost::ground_sample + 1 * cost::ground_block +
      (3 /* bodies 1, 2, 5 */ + 2 /* geoms 3, 6 */ + 1 /* ray 4 */) * cost::id_record +
      cost::ignore_entry + mesh_bytes_of(4, 2);
  EXPECT_EQ(first, expected);
  // Whatever came before: another world, stepped, with more of everything, then "init".
  for (int i = 0; i < 20; ++i) run("create_body " + std::to_string(100 + i));
  step(3);
  init();
  EXPECT_EQ(account_bytes(ctx()), 0u);
  build();
  EXPECT_EQ(account_bytes(ctx()), first);
  // Removing gives back what was counted.
  ok("remove_geom 3");
  EXPECT_EQ(account_bytes(ctx()), first - cost::geom - cost::id_record - cost::ignore_entry);
}

// Each command that makes something, with the limit set just below what it needs, and then above.
TEST_F(memory_account, a_command_past_the_limit_replies_no_memory_and_changes_nothing) {
  struct Case {
    std::string command;
    std::string made_reply;
  };
  const Case cases[] = {
      {"create_body 7", "ok"},
      {"set_shape_box 1 1 1 1", "ok"},
      {"create_geom_box 7 1 1 1", "ok"},
      {"create_ray 7 0 5 0 0 -1 0 10", "ok"},
      {"create_ball_joint 1 2", "ok"},
      {"register_on_collision 3", "ok"},
      {"add_ignore_body_by_rays 2", "ok"},
      {"assign_unit 8 0", "ok"},
      {"build_ground 1024 512 64", "ok"},
      {"create_geom_trimesh 7 MESH", "ok"},
      {k_mesh, "MESH+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 30));
    init();
    build();
    // MESH names the world's mesh, whose id changes with every world.
    auto command_now = [&] {
      std::string command = c.command;
      std::string mesh = std::to_string(parts().meshes.next_id() - 1);
      if (auto at = command.find("MESH"); at != std::string::npos) command.replace(at, 4, mesh);
      return command;
    };
    std::string command = command_now();
    std::string made =
        c.made_reply == "MESH+1" ? std::to_string(parts().meshes.next_id()) : c.made_reply;
    size_t before = account_bytes(ctx());
    // How much the command needs, from a run that has the room.
    parts().limits.memory = before + (64u << 20);
    std::string digest = run("get_world_digest");
    ASSERT_EQ(run(command), made);
    size_t needed = account_bytes(ctx()) - before;
    ASSERT_GT(needed, 0u);
    init();
    build();
    parts().limits.memory = before + needed - 1;
    command = command_now();
    std::string refused = run(command);
    EXPECT_TRUE(refused == "no memory" || refused == "-1") << refused;
    EXPECT_EQ(account_bytes(ctx()), before);
    EXPECT_EQ(run("get_world_digest"), digest);
    // A command is checked for the most its kind can need: a shape for a static geom's table entry.
    parts().limits.memory = before + needed + account_cost::id_record;
    if (c.made_reply != "MESH+1") {
      EXPECT_EQ(run(command), made);
    }
    parts().limits = WorldLimits{};
  }
}

// A lookup of an id that names nothing makes no record: a million of them leave every table empty.
TEST_F(memory_account, lookups_that_only_read_make_no_record) {
  for (int id = 1; id <= 1000000; id += 7) {
    std::string n = std::to_string(id);
    for (const std::string& command :
         {"get_position " + n, "add_ignore_body_by_rays " + n, "set_geom_position " + n + " 0 0 0",
          "remove_ray " + n, "remove_body " + n, "test_ray_against_world " + n}) {
      run(command);
    }
  }
  EXPECT_EQ(parts().bodies.size(), 0u);
  EXPECT_EQ(parts().geoms.size(), 0u);
  EXPECT_EQ(parts().rays.size(), 0u);
  EXPECT_EQ(parts().ray_ignore.size(), 0u);
  EXPECT_EQ(account_bytes(ctx()), 0u);
}

}  // namespace
}  // namespace phys

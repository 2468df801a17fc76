// The examples of docs/commands.md that give a command and its reply: each stands in the reference
// as written here, and the plug-in gives that reply, so an example cannot go stale.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

std::string reference_text() {
  std::ifstream in(std::filesystem::path(PHYS_SOURCE_DIR) / "docs/commands.md", std::ios::binary);
  EXPECT_TRUE(in);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // The prose wraps at any blank: compare with every run of blanks and line ends as one blank.
  std::string flat;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n';
    if (blank && !flat.empty() && flat.back() == ' ') continue;
    flat += blank ? ' ' : c;
  }
  return flat;
}

// What the reference says, the commands after "init" (the last one's reply is the example's), and
// that reply.
struct DocExample {
  const char* text;
  std::vector<std::string> commands;
  const char* reply;
};

const DocExample k_examples[] = {
    {"after `init`, `create_body 1` and `update 0.02`, `get_world_digest` → \"2ff93babb08113db\"",
     {"create_body 1", "update 0.02", "get_world_digest"},
     "2ff93babb08113db"},
    {"A world right after `init` has the digest \"cfd28dd81c456a0f\"",
     {"get_world_digest"},
     "cfd28dd81c456a0f"},
    {"after `init` and `create_body 1`, `update 0.02` → \"ok\"; `get_position 1` then replies "
     "\"0.000000 -0.003920 0.000000\"",
     {"create_body 1", "update 0.02", "get_position 1"},
     "0.000000 -0.003920 0.000000"},
    {"`create_body 7` → \"ok\"; then `get_position 7` → \"0.000000 0.000000 0.000000\"",
     {"create_body 7", "get_position 7"},
     "0.000000 0.000000 0.000000"},
    {"`remove_body 7` → \"ok\"; a second `remove_body 7` → \"not found\"",
     {"create_body 7", "remove_body 7", "remove_body 7"},
     "not found"},
    {"`set_position 7 1 2 3` → \"ok\"; then `get_position 7` → \"1.000000 2.000000 3.000000\"",
     {"create_body 7", "set_position 7 1 2 3", "get_position 7"},
     "1.000000 2.000000 3.000000"},
    {"`set_rotation 7 0 0 0.5` → \"ok\"; then `get_rotation 7` → \"0.877583 0.479426 -0.000000\"",
     {"create_body 7", "set_rotation 7 0 0 0.5", "get_rotation 7"},
     "0.877583 0.479426 -0.000000"},
    {"`set_linear_vel 7 4 -5 6` → \"ok\"; then `get_linear_velocity 7` → \"4.000000 -5.000000 "
     "6.000000\"",
     {"create_body 7", "set_linear_vel 7 4 -5 6", "get_linear_velocity 7"},
     "4.000000 -5.000000 6.000000"},
    {"`get_linear_velocity 7` → \"0.059400 -0.194040 0.000000\"",
     {"create_body 7", "add_force 7 1 0 0", "add_force 7 2 0 0", "update 0.02",
      "get_linear_velocity 7"},
     "0.059400 -0.194040 0.000000"},
    {"a new body after one `update 0.02` → \"0.000000 -0.194040 0.000000\"",
     {"create_body 7", "update 0.02", "get_linear_velocity 7"},
     "0.000000 -0.194040 0.000000"},
    {"`remove_ray 1` → \"ok\"; `test_ray_against_world 1` then replies \"no col\"",
     {"create_ray 1 0 10 0 0 -1 0 20", "remove_ray 1", "test_ray_against_world 1"},
     "no col"},
    {"`set_angular_vel 7 0 3.14159 0` → \"ok\"",
     {"create_body 7", "set_angular_vel 7 0 3.14159 0"},
     "ok"},
    {"Example: `get_position 7` → \"1.000000 2.000000 3.000000\"",
     {"create_body 7", "set_position 7 1 2 3", "get_position 7"},
     "1.000000 2.000000 3.000000"},
    {"Example: a new body → \"1.000000 0.000000 0.000000\"",
     {"create_body 7", "get_rotation 7"},
     "1.000000 0.000000 0.000000"},
    {"`set_shape_box 7 1 2 1` → \"ok\"", {"create_body 7", "set_shape_box 7 1 2 1"}, "ok"},
    {"`set_shape_sphere 7 0.5` → \"ok\"", {"create_body 7", "set_shape_sphere 7 0.5"}, "ok"},
    {"`set_shape_capsule 7 0.5 2` → \"ok\"", {"create_body 7", "set_shape_capsule 7 0.5 2"}, "ok"},
    {"`set_mass_box 7 5 1 2 3` → \"ok\"", {"create_body 7", "set_mass_box 7 5 1 2 3"}, "ok"},
    {"`set_mass_sphere 7 0.5 3` → \"ok\"", {"create_body 7", "set_mass_sphere 7 0.5 3"}, "ok"},
    {"`set_body_damping 7 0 0` → \"ok\"", {"create_body 7", "set_body_damping 7 0 0"}, "ok"},
    {"`freeze_rotations 7 5` → \"ok\"", {"create_body 7", "freeze_rotations 7 5"}, "ok"},
    {"`create_ball_joint 1 2` → \"ok\"",
     {"create_body 1", "create_body 2", "create_ball_joint 1 2"},
     "ok"},
    {"`register_on_collision 11` → \"ok\"", {"register_on_collision 11"}, "ok"},
    {"`create_ray 1 0 10 0 0 -1 0 20` → \"ok\"", {"create_ray 1 0 10 0 0 -1 0 20"}, "ok"},
    {"with a box of side 2 at (0, 0, 0) and a second at (0, 4, 0), `create_ray 1 0.5 -10 0 0 1 0 "
     "100` and then `test_ray_against_world 1` → \"0.500000 -1.000000 0.000000\"",
     {"create_geom_box 1 2 2 2", "create_geom_box 2 2 2 2", "set_geom_position 2 0 4 0",
      "create_ray 1 0.5 -10 0 0 1 0 100", "test_ray_against_world 1"},
     "0.500000 -1.000000 0.000000"},
    {"`remove_ignore_body_by_rays 1` → \"ok\"",
     {"create_body 1", "set_shape_box 1 1 1 1", "add_ignore_body_by_rays 1",
      "remove_ignore_body_by_rays 1"},
     "ok"},
    {"`add_ignore_geom_by_rays 2` → \"ok\"",
     {"create_geom_box 2 1 1 1", "add_ignore_geom_by_rays 2"},
     "ok"},
    {"`remove_ignore_geom_by_rays 2` → \"ok\"",
     {"create_geom_box 2 1 1 1", "add_ignore_geom_by_rays 2", "remove_ignore_geom_by_rays 2"},
     "ok"},
    {"`set_geom_position 9 6 2 0` → \"ok\"",
     {"create_geom_box 9 1 4 4", "set_geom_position 9 6 2 0"},
     "ok"},
    {"`remove_geom 9` → \"ok\"; bodies now pass where the wall stood, and a second `remove_geom 9` "
     "→ \"ok\" too",
     {"create_geom_box 9 1 4 4", "remove_geom 9", "remove_geom 9"},
     "ok"},
    {"`load_trimesh v 1 x 3` → \"-1\"", {"load_trimesh v 1 x 3"}, "-1"},
    {"`build_ground 16384 16384 32` → \"ok\"", {"build_ground 16384 16384 32"}, "ok"},
    {"`assign_unit 1 7` → \"ok\"", {"create_body 1", "assign_unit 1 7"}, "ok"},
    {"`set_offset 1 0 50 0` → \"ok\"", {"create_body 1", "set_offset 1 0 50 0"}, "ok"},
};

using doc_examples = PluginTest;

TEST_F(doc_examples, stand_in_the_reference_and_give_their_replies) {
  const std::string reference = reference_text();
  for (const DocExample& example : k_examples) {
    EXPECT_NE(reference.find(example.text), std::string::npos) << example.text;
    init();
    std::string reply;
    for (const std::string& command : example.commands) reply = run(command);
    EXPECT_EQ(reply, example.reply) << example.text;
  }
}

}  // namespace
}  // namespace phys

// The shape of one row of the command table: what a command is called, what it reads, how it
// replies and when it may run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "command/argument_kinds.h"
#include "physics/object_caps.h"
#include "protocol/arguments.h"
#include "protocol/reply_form.h"

namespace phys {

class CommandCall;
using CommandHandler = void (*)(CommandCall& call);

// The table commands; each value is the command's fixed id.
enum class CommandId : uint8_t {
  update = 0,
  build_ground = 1,
  create_body = 2,
  remove_body = 3,
  set_position = 4,
  set_linear_vel = 5,
  set_angular_vel = 6,
  set_rotation = 7,
  set_root_bone = 8,
  set_offset = 9,
  set_body_damping = 10,
  set_mass_box = 11,
  set_mass_sphere = 12,
  get_position = 13,
  get_rotation = 14,
  get_linear_velocity = 15,
  add_force = 16,
  freeze_rotations = 17,
  assign_unit = 18,
  assign_body_to_bone = 19,
  set_shape_box = 20,
  set_shape_sphere = 21,
  set_shape_capsule = 22,
  register_on_collision = 23,
  get_last_contact_info = 24,
  get_lc_b1 = 25,
  get_lc_g1 = 26,
  get_lc_b2 = 27,
  get_lc_g2 = 28,
  get_lc_pos = 29,
  get_lc_n = 30,
  create_ball_joint = 31,
  create_geom_box = 32,
  create_geom_trimesh = 33,
  remove_geom = 34,
  set_geom_position = 35,
  load_trimesh = 36,
  create_ray = 37,
  remove_ray = 38,
  test_ray_against_world = 39,
  add_ignore_body_by_rays = 40,
  remove_ignore_body_by_rays = 41,
  add_ignore_geom_by_rays = 42,
  remove_ignore_geom_by_rays = 43,
  get_world_digest = 44,
  set_sleeping = 45,
};
constexpr size_t k_command_count = 46;

// What a command does when a collision callback sends it while "update" is inside its collide pass.
enum class InPass : uint8_t {
  serve,   // runs as anywhere else
  defer,   // replies at once; the destruction waits for the end of the pass
  refuse,  // replies "busy" and changes nothing
};

struct CommandSpec {
  std::string_view name;
  CommandId id;
  CommandHandler handler;
  std::array<ArgSpec, k_max_args> args;
  uint8_t arg_count;
  ReplyForm reply;
  // The words the row gives besides its form and the shared rule ("not found", "no col", ...).
  ReplyWords words;
  bool needs_world;
  InPass in_pass;
  std::string_view summary;
  // What the command adds to the world; at that kind's cap it replies "no memory".
  WorldObject makes;

  // Every word the row may reply instead of its form: its own and the shared rule's.
  constexpr ReplyWords all_words() const {
    bool checked = false;
    for (size_t i = 0; i < arg_count; ++i) checked = checked || is_checked(args[i].kind);
    return words | shared_reply_words(needs_world, in_pass == InPass::refuse, checked);
  }
};

}  // namespace phys

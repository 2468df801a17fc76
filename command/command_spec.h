// The shape of one row of the command table: what a command is called, what it reads, how it
// replies and when it may run.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace phys {

class CommandCall;
using CommandHandler = void (*)(CommandCall& call);

// The 44 table commands; each value is the command's fixed id.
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
  remove_ray = 38,
  create_ray = 37,
  test_ray_against_world = 39,
  add_ignore_body_by_rays = 40,
  remove_ignore_body_by_rays = 41,
  add_ignore_geom_by_rays = 42,
  remove_ignore_geom_by_rays = 43,
};
constexpr size_t k_command_count = 44;

// How an argument token is read and which values are refused with "bad value" before the handler
// runs. Every real must be finite once narrowed to 32 bits.
enum class ArgKind : uint8_t {
  integer,     // atoi, saturated to 32 bits
  real,        // atof narrowed to float, finite
  coordinate,  // a world position: |value| <= k_world_bound
  length,      // a world size: 0 < value <= k_world_bound
  mass,        // 0 < value
  velocity,    // |value| <= k_speed_bound
  step,        // a step size in seconds: 0 < value
  text,        // the token as it stands
  mesh_text,   // everything from the 14th character of the command text on
};

// The world bound: far beyond any map, far below where ODE's hash space gives up.
constexpr float k_world_bound = 100000.0f;
constexpr float k_speed_bound = 1000000.0f;

struct ArgSpec {
  ArgKind kind;
  std::string_view name;
  std::string_view unit;  // "world units", "game units", "radians", ... or empty
};

// The forms a reply takes.
enum class ReplyForm : uint8_t {
  ok,               // "ok"
  ok_or_not_found,  // "ok" or "not found"
  three_reals,      // "%f %f %f"
  ray_hit,          // "%f %f %f" or "no col"
  contact_info,     // "%u %u %f %f %f %f %f %f %f"
  id_or_zero,       // "%d" or "0"
  mesh_id,          // decimal integer, "-1" when the text is refused
};

// What a command does when a collision callback sends it while "update" is inside its collide pass.
enum class InPass : uint8_t {
  serve,   // runs as anywhere else
  defer,   // replies at once; the destruction waits for the end of the pass
  refuse,  // replies "busy" and changes nothing
};

constexpr size_t k_max_args = 8;

struct CommandSpec {
  std::string_view name;
  CommandId id;
  CommandHandler handler;
  std::array<ArgSpec, k_max_args> args;
  uint8_t arg_count;
  ReplyForm reply;
  bool needs_world;
  InPass in_pass;
  std::string_view summary;
};

}  // namespace phys

/*
 * Holds the fixed table of text commands: for each CommandId one row that states the name,
 * handler, arguments, reply, need for a world, and conduct inside a collide pass. Small constexpr
 * helpers build the rows at compile time, and static_asserts then check the row count, the ids and
 * the names. The lookups lean on those checks instead of testing again at run time. Text from a
 * caller goes through find_command, which scans the first bytes and then the names; an id goes
 * through command_spec, which indexes an array of row pointers. Both hand out rows of the same
 * constant table, so no order of calls is needed.
 */
#include "command/command_table.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "binding/binding_commands.h"
#include "binding/update_command.h"
#include "physics/body_commands.h"
#include "physics/contact_commands.h"
#include "physics/ground_commands.h"
#include "physics/mesh_commands.h"
#include "physics/ray_commands.h"
#include "physics/shape_commands.h"
#include "physics/sleep_commands.h"
#include "physics/static_geom_commands.h"
#include "physics/world_digest.h"
#include "protocol/command_call.h"

namespace phys {
namespace {

// The unit is descriptive text only: the check in accepts() looks at the kind's range and never at
// the unit. It stays empty for arguments that have none, such as ids and flags.
constexpr ArgSpec arg(ArgKind kind, std::string_view name, std::string_view unit = {}) {
  return ArgSpec{kind, name, unit};
}
// The three id specs are shared so that the rows name an id alike. Their kind is integer, which
// the table's check never refuses, so a number that matches no object still reaches the handler;
// rows that can answer such a miss with a word list "not found" in their replies.
constexpr ArgSpec body_id = arg(ArgKind::integer, "body id");
constexpr ArgSpec geom_id = arg(ArgKind::integer, "geom id");
constexpr ArgSpec ray_id = arg(ArgKind::integer, "ray id");
// The kind carries the range: a coordinate passes from -k_world_bound to k_world_bound, both ends
// included, and NaN or infinity is refused before the handler runs.
constexpr ArgSpec coordinate(std::string_view name) {
  return arg(ArgKind::coordinate, name, "world units");
}
// Unlike a coordinate, a length must be above zero: 0 itself is refused and k_world_bound still
// passes. Handlers with length arguments therefore receive no zero or negative size through the
// table's check.
constexpr ArgSpec length(std::string_view name) {
  return arg(ArgKind::length, name, "world units");
}
// The unit is a parameter because linear and angular velocities share this kind. The same numeric
// limit, k_speed_bound either way, thus applies to world units/s and to radians/s.
constexpr ArgSpec velocity(std::string_view name, std::string_view unit) {
  return arg(ArgKind::velocity, name, unit);
}

// A row's reply form with the words of its own that it may give instead.
struct Replies {
  ReplyForm form;
  // Holds only what the row adds by itself. Words that follow from needing a world, being refused
  // in a pass or having checked arguments are joined in by CommandSpec::all_words, so they need
  // not be repeated here.
  ReplyWords words;
};

// Builds one row. Because k_table is constexpr, each call in it runs in the compiler, and a
// mistake such as more arguments than k_max_args stops the build rather than writing past the
// array.
constexpr CommandSpec command(std::string_view name, CommandId id, CommandHandler handler,
                              std::initializer_list<ArgSpec> args, Replies reply, bool needs_world,
                              InPass in_pass, std::string_view summary,
                              WorldObject makes = WorldObject::none) {
  // The values are matched to CommandSpec's fields by position, so this list must change together
  // with the order of fields there. The arguments start out empty with a count of 0, and the loop
  // below fills both.
  CommandSpec spec{name,        id,          handler, {},      0,    reply.form,
                   reply.words, needs_world, in_pass, summary, makes};
  // Keeps the order in which the row lists its arguments and counts them on the way: for
  // "set_position" the body id lands in slot 0, x, y and z in 1 to 3, and arg_count ends at 4.
  // Slots from arg_count on hold no argument, so readers must stop there, as all_words does.
  for (const ArgSpec& a : args) spec.args[spec.arg_count++] = a;
  return spec;
}

// Names for the needs_world flag, so that a row does not show a bare true or false. The rows
// marked no_world are the callback registration, the last-contact queries and the mesh loading.
constexpr bool world = true;
constexpr bool no_world = false;
namespace R {
using W = ReplyWord;
// A words value of 0 does not mean that the command can reply nothing else. "update" uses this
// form, yet its all_words also takes in the shared words, since it needs a world, is refused in a
// pass and has a checked step.
constexpr Replies ok{ReplyForm::ok, 0};
// A single ReplyWord has to be cast to the ReplyWords set; where two words are joined with |, as
// in the next constant, the result is already a set.
constexpr Replies ok_or_not_found{ReplyForm::ok, static_cast<ReplyWords>(W::not_found)};
// "bad value" is listed by hand here because the rows that use this, "create_ball_joint" and
// "create_geom_trimesh", take only integers. The table checks no integer, so the shared rule would
// not add the word for them.
constexpr Replies ok_not_found_or_bad_value{ReplyForm::ok, W::not_found | W::bad_value};
constexpr Replies three_reals{ReplyForm::three_reals, 0};
constexpr Replies three_reals_or_not_found{ReplyForm::three_reals,
                                           static_cast<ReplyWords>(W::not_found)};
// A miss is told by the word "no col" in place of the three numbers, so a reader of the reply has
// to look for the word before parsing reals.
constexpr Replies ray_hit{ReplyForm::three_reals, static_cast<ReplyWords>(W::no_col)};
constexpr Replies contact_info{ReplyForm::contact_info, 0};
constexpr Replies id_or_zero{ReplyForm::id_or_zero, 0};
constexpr Replies mesh_id{ReplyForm::mesh_id, 0};
constexpr Replies digest{ReplyForm::digest, 0};
}  // namespace R
using P = InPass;
using K = ArgKind;

// The order of rows is free and differs from the order of ids: "create_body" stands at index 1 but
// has id 2. Never index this array by CommandId; use command_spec. A new command needs an
// enumerator with the next id, a higher k_command_count and a row here, or the asserts below fail.
// The last argument of a row names the kind of object it adds and must be given for commands that
// are subject to that kind's cap; left out, it means none.
constexpr CommandSpec k_table[] = {
    command("update", CommandId::update, handle_update, {arg(K::step, "step", "seconds")}, R::ok,
            world, P::refuse, "Advances the world by one step of the given size."),
    command("create_body", CommandId::create_body, handle_create_body, {body_id}, R::ok, world,
            P::serve, "Creates a dynamic body at the origin under the id, replacing its record.",
            WorldObject::body),
    command("remove_body", CommandId::remove_body, handle_remove_body, {body_id},
            R::ok_or_not_found, world, P::defer,
            "Destroys the body; its shapes stay behind as static geometry."),
    command("set_position", CommandId::set_position, handle_set_position,
            {body_id, coordinate("x"), coordinate("y"), coordinate("z")}, R::ok_or_not_found, world,
            P::serve, "Places the body's centre."),
    command("build_ground", CommandId::build_ground, handle_build_ground,
            {arg(K::real, "width", "game units"), arg(K::real, "depth", "game units"),
             arg(K::real, "step", "game units")},
            R::ok, world, P::refuse, "Samples the game's terrain into a heightfield ground."),
    command("set_linear_vel", CommandId::set_linear_vel, handle_set_linear_vel,
            {body_id, velocity("x", "world units/s"), velocity("y", "world units/s"),
             velocity("z", "world units/s")},
            R::ok_or_not_found, world, P::serve, "Sets the body's linear velocity."),
    command("set_angular_vel", CommandId::set_angular_vel, handle_set_angular_vel,
            {body_id, velocity("x", "radians/s"), velocity("y", "radians/s"),
             velocity("z", "radians/s")},
            R::ok_or_not_found, world, P::serve, "Sets the body's angular velocity."),
    command("assign_unit", CommandId::assign_unit, handle_assign_unit,
            {body_id, arg(K::integer, "unit handle")}, R::ok, world, P::serve,
            "Binds the body to a game unit, which follows it after every step."),
    command("set_shape_box", CommandId::set_shape_box, handle_set_shape_box,
            {body_id, length("lx"), length("ly"), length("lz")}, R::ok_or_not_found, world,
            P::serve, "Gives the body a box shape with these side lengths and a total mass of 1.",
            WorldObject::geom),
    command("set_shape_sphere", CommandId::set_shape_sphere, handle_set_shape_sphere,
            {body_id, length("radius")}, R::ok_or_not_found, world, P::serve,
            "Gives the body a sphere shape and a total mass of 1.", WorldObject::geom),
    command("set_root_bone", CommandId::set_root_bone, handle_set_root_bone,
            {body_id, arg(K::text, "bone name")}, R::ok_or_not_found, world, P::serve,
            "Chooses the bone of the bound unit's model that takes height and rotation."),
    command("set_offset", CommandId::set_offset, handle_set_offset,
            {body_id, arg(K::real, "x", "game units"), arg(K::real, "height", "game units"),
             arg(K::real, "y", "game units")},
            R::ok, world, P::serve, "Sets the offset added when placing the bound unit or bone."),
    command("get_position", CommandId::get_position, handle_get_position, {body_id},
            R::three_reals_or_not_found, world, P::serve, "Replies the body's position."),
    command("register_on_collision", CommandId::register_on_collision, handle_register_on_collision,
            {arg(K::integer, "callback handle")}, R::ok, no_world, P::serve,
            "Registers a host callback that runs for every recorded contact.",
            WorldObject::callback),
    command("get_last_contact_info", CommandId::get_last_contact_info, handle_get_last_contact_info,
            {}, R::contact_info, no_world, P::serve,
            "Replies both body ids, position, normal and depth of the last contact."),
    command("create_ball_joint", CommandId::create_ball_joint, handle_create_ball_joint,
            {arg(K::integer, "first body id"), arg(K::integer, "second body id")},
            R::ok_not_found_or_bad_value, world, P::serve,
            "Joins two bodies (or one body and the static world) with a universal joint.",
            WorldObject::joint),
    command("assign_body_to_bone", CommandId::assign_body_to_bone, handle_assign_body_to_bone,
            {body_id, arg(K::integer, "unit handle"), arg(K::text, "bone name")}, R::ok, world,
            P::serve, "Binds the body to one bone of a unit's model."),
    command("set_rotation", CommandId::set_rotation, handle_set_rotation,
            {body_id, arg(K::real, "phi", "radians"), arg(K::real, "theta", "radians"),
             arg(K::real, "psi", "radians")},
            R::ok_or_not_found, world, P::serve,
            "Sets the body's orientation from three Euler angles."),
    command("add_force", CommandId::add_force, handle_add_force,
            {body_id, arg(K::real, "fx", "world force units"),
             arg(K::real, "fy", "world force units"), arg(K::real, "fz", "world force units")},
            R::ok_or_not_found, world, P::serve, "Adds a force that acts during the next step."),
    command("get_linear_velocity", CommandId::get_linear_velocity, handle_get_linear_velocity,
            {body_id}, R::three_reals_or_not_found, world, P::serve,
            "Replies the body's linear velocity."),
    command("get_rotation", CommandId::get_rotation, handle_get_rotation, {body_id},
            R::three_reals_or_not_found, world, P::serve,
            "Replies the first row of the body's rotation matrix."),
    command("create_geom_box", CommandId::create_geom_box, handle_create_geom_box,
            {geom_id, length("lx"), length("ly"), length("lz")}, R::ok, world, P::serve,
            "Creates a static box at the origin under the id.", WorldObject::geom),
    command("remove_geom", CommandId::remove_geom, handle_remove_geom, {geom_id}, R::ok, world,
            P::defer, "Destroys the static geom stored under the id."),
    command("set_geom_position", CommandId::set_geom_position, handle_set_geom_position,
            {geom_id, coordinate("x"), coordinate("y"), coordinate("z")}, R::ok_or_not_found, world,
            P::serve, "Moves a static geom."),
    command("load_trimesh", CommandId::load_trimesh, handle_load_trimesh,
            {arg(K::mesh_text, "mesh text")}, R::mesh_id, no_world, P::serve,
            "Reads a mesh from OBJ text and replies its mesh id."),
    command("create_geom_trimesh", CommandId::create_geom_trimesh, handle_create_geom_trimesh,
            {geom_id, arg(K::integer, "mesh id")}, R::ok_not_found_or_bad_value, world, P::serve,
            "Creates a static triangle mesh from a loaded mesh under the id.", WorldObject::geom),
    command("set_shape_capsule", CommandId::set_shape_capsule, handle_set_shape_capsule,
            {body_id, length("radius"), length("length")}, R::ok_or_not_found, world, P::serve,
            "Gives the body a capsule shape and a total mass of 1.", WorldObject::geom),
    command("freeze_rotations", CommandId::freeze_rotations, handle_freeze_rotations,
            {body_id, arg(K::integer, "flag")}, R::ok_or_not_found, world, P::serve,
            "Holds the body's rotation at the identity (flag nonzero) or lets it turn."),
    command("create_ray", CommandId::create_ray, handle_create_ray,
            {ray_id, coordinate("origin x"), coordinate("origin y"), coordinate("origin z"),
             arg(K::real, "direction x"), arg(K::real, "direction y"), arg(K::real, "direction z"),
             length("length")},
            R::ok, world, P::serve, "Creates a ray under the id.", WorldObject::ray),
    command("remove_ray", CommandId::remove_ray, handle_remove_ray, {ray_id}, R::ok, world,
            P::defer, "Destroys the ray stored under the id."),
    command("test_ray_against_world", CommandId::test_ray_against_world,
            handle_test_ray_against_world, {ray_id}, R::ray_hit, world, P::serve,
            "Replies the nearest hit of the ray, or \"no col\"."),
    command("set_body_damping", CommandId::set_body_damping, handle_set_body_damping,
            {body_id, arg(K::real, "linear"), arg(K::real, "angular")}, R::ok_or_not_found, world,
            P::serve, "Sets the body's linear and angular damping scales."),
    command("add_ignore_body_by_rays", CommandId::add_ignore_body_by_rays,
            handle_add_ignore_body_by_rays, {body_id}, R::ok_or_not_found, world, P::serve,
            "Makes ray tests pass through the body's shape."),
    command("remove_ignore_body_by_rays", CommandId::remove_ignore_body_by_rays,
            handle_remove_ignore_body_by_rays, {body_id}, R::ok_or_not_found, world, P::serve,
            "Takes the body's shape off the ray ignore list."),
    command("add_ignore_geom_by_rays", CommandId::add_ignore_geom_by_rays,
            handle_add_ignore_geom_by_rays, {geom_id}, R::ok_or_not_found, world, P::serve,
            "Makes ray tests pass through the static geom."),
    command("remove_ignore_geom_by_rays", CommandId::remove_ignore_geom_by_rays,
            handle_remove_ignore_geom_by_rays, {geom_id}, R::ok_or_not_found, world, P::serve,
            "Takes the static geom off the ray ignore list."),
    command("set_mass_box", CommandId::set_mass_box, handle_set_mass_box,
            {body_id, arg(K::mass, "mass", "mass units"), length("lx"), length("ly"), length("lz")},
            R::ok_or_not_found, world, P::serve,
            "Sets the body's mass to that of a box of this total mass."),
    command("set_mass_sphere", CommandId::set_mass_sphere, handle_set_mass_sphere,
            {body_id, length("radius"), arg(K::mass, "mass", "mass units")}, R::ok_or_not_found,
            world, P::serve, "Sets the body's mass to that of a sphere of this total mass."),
    command("get_lc_b1", CommandId::get_lc_b1, handle_get_lc_b1, {}, R::id_or_zero, no_world,
            P::serve, "Replies the body id of the last contact's first geom."),
    command("get_lc_g1", CommandId::get_lc_g1, handle_get_lc_g1, {}, R::id_or_zero, no_world,
            P::serve, "Replies the static geom id of the last contact's first geom."),
    command("get_lc_b2", CommandId::get_lc_b2, handle_get_lc_b2, {}, R::id_or_zero, no_world,
            P::serve, "Replies the body id of the last contact's second geom."),
    command("get_lc_g2", CommandId::get_lc_g2, handle_get_lc_g2, {}, R::id_or_zero, no_world,
            P::serve, "Replies the static geom id of the last contact's second geom."),
    command("get_lc_pos", CommandId::get_lc_pos, handle_get_lc_pos, {}, R::three_reals, no_world,
            P::serve, "Replies the last contact's position."),
    command("get_lc_n", CommandId::get_lc_n, handle_get_lc_n, {}, R::three_reals, no_world,
            P::serve, "Replies the last contact's normal."),
    command("get_world_digest", CommandId::get_world_digest, handle_get_world_digest, {}, R::digest,
            world, P::serve,
            "Replies a digest of the whole world, to compare between players' machines."),
    command(
        "set_sleeping", CommandId::set_sleeping, handle_set_sleeping,
        {arg(K::integer, "flag"), arg(K::duration, "idle time", "seconds"),
         arg(K::speed, "linear speed", "world units/s"),
         arg(K::speed, "angular speed", "radians/s")},
        R::ok, world, P::refuse,
        "Lets bodies that rest this long this slowly fall asleep (flag nonzero), or wakes all."),
};
// The loops below that fill k_names and k_first_bytes run to k_command_count and index this table,
// so the count must equal the number of rows exactly.
static_assert(sizeof k_table / sizeof k_table[0] == k_command_count);

// Each id names one row: below the count, and no two rows alike.
constexpr bool ids_are_distinct_and_dense() {
  std::array<bool, k_command_count> seen{};
  for (const CommandSpec& spec : k_table) {
    size_t id = static_cast<size_t>(spec.id);
    // The range test comes first so that seen is never indexed out of bounds. Together with the
    // row count checked above, distinct ids below 46 in 46 rows mean that every id from 0 to 45
    // has its row, which is why command_spec can dereference its pointer without a null test.
    if (id >= k_command_count || seen[id]) return false;
    seen[id] = true;
  }
  return true;
}
static_assert(ids_are_distinct_and_dense());

// Dispatch relies on no name being a prefix of another, so the order never changes the match.
constexpr bool names_are_prefix_free() {
  for (const CommandSpec& a : k_table) {
    for (const CommandSpec& b : k_table) {
      // Comparing addresses skips only the row itself, so two rows with the same name are caught
      // too. Each pair is visited in both orders, which finds the shorter name whichever row holds
      // it. A command called "set_mass", for example, would fail the build against "set_mass_box".
      // An empty name would fail as well, being a prefix of every other.
      if (&a != &b && b.name.substr(0, a.name.size()) == a.name) return false;
    }
  }
  return true;
}
static_assert(names_are_prefix_free());

// The rows' names, and their first bytes, side by side in the table's order: a lookup reads the
// bytes (one cache line), then only the names that share the text's first byte, and the row it
// finds, rather than a line of every row (a row is some 200 bytes). A command sent after a step
// finds the table cold.
constexpr auto k_names = [] {
  std::array<std::string_view, k_command_count> names{};
  // Index i must mean the same row here, in k_first_bytes and in k_table, since find_command
  // carries an index from one to the next.
  for (size_t i = 0; i < k_command_count; ++i) names[i] = k_table[i].name;
  return names;
}();
constexpr auto k_first_bytes = [] {
  std::array<char, k_command_count> bytes{};
  // Taking byte 0 relies on names not being empty, which the prefix check above ensures.
  for (size_t i = 0; i < k_command_count; ++i) bytes[i] = k_table[i].name[0];
  return bytes;
}();

}  // namespace

// The span views the constant table itself, so it and pointers to its rows stay valid for the
// whole run. Rows come in table order, not by id.
std::span<const CommandSpec> command_table() { return k_table; }

// Finds the row whose name the text begins with, or null when there is none. What follows the name
// is not examined: "update" followed by any other characters still yields the "update" row, and
// the rest of the text is left to the caller. Letter case counts.
const CommandSpec* find_command(std::string_view text) {
  // The loop reads text[0], which an empty view does not have.
  if (text.empty()) return nullptr;
  for (size_t i = 0; i < k_command_count; ++i) {
    // When the text is shorter than the name, substr gives just the whole text and the comparison
    // fails on length, so "set_pos" does not match "set_position". The first match can be returned
    // at once because no other name could match the same text.
    if (k_first_bytes[i] == text[0] && text.substr(0, k_names[i].size()) == k_names[i]) {
      return &k_table[i];
    }
  }
  return nullptr;
}

// Gives the row for an id in one step, without a search. The id must be one of the enumerators:
// the value is used as an index with no range check.
const CommandSpec& command_spec(CommandId id) {
  // Filled once, on the first call, and constant afterwards; the language makes that
  // initialisation happen once even if several threads arrive together.
  static const auto by_id = [] {
    std::array<const CommandSpec*, k_command_count> rows{};
    // Turns table order into id order: the row of "build_ground", at index 4 of the table, is
    // stored in slot 1, its id. No slot stays null, as the id check above proves at compile time.
    for (const CommandSpec& spec : k_table) rows[static_cast<size_t>(spec.id)] = &spec;
    return rows;
  }();
  return *by_id[static_cast<size_t>(id)];
}

}  // namespace phys

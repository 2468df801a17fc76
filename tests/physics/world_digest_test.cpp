#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "physics/memory_account.h"
#include "physics/world_digest.h"
#include "physics/world_state.h"
#include "tests/plugin_test.h"
#include "tools/physim/state_text.h"

namespace phys {
namespace {

using world_digest_before_init = PluginTest;

// The digest's bytes as documented (each object's kind byte and 8-byte key, then its fields as
// their bytes, a summary as its hash), gathered into one array, with every body's fields kept
// by name so that they can be held to ODE's getters.
class DocumentedBytes {
 public:
  struct BodyFields {
    dBodyID body = nullptr;
    std::vector<float> position, rotation, quaternion, linear_vel, angular_vel, force, torque;
    uint64_t settings = 0;
  };

  void object(WorldObjectKind kind, int64_t key) {
    bytes.push_back(static_cast<unsigned char>(kind));
    add(&key, sizeof key);
    in_body_ = kind == WorldObjectKind::body;
    if (in_body_) bodies.emplace_back();
  }
  void i32(const char* name, int32_t value) {
    add(&value, sizeof value);
    if (in_body_ && std::strcmp(name, "id") == 0) id_ = value;
  }
  void u64(const char*, uint64_t value) { add(&value, sizeof value); }
  void hash(const char*, uint64_t value) { add(&value, sizeof value); }
  void flag(const char*, bool value) { bytes.push_back(value ? 1 : 0); }
  template <size_t count>
  void reals(const char* name, const dReal* values) {
    add(values, count * sizeof(dReal));
    if (!in_body_) return;
    BodyFields& body = bodies.back();
    std::vector<float>* fields[] = {&body.position,   &body.rotation,    &body.quaternion,
                                    &body.linear_vel, &body.angular_vel, &body.force,
                                    &body.torque};
    const char* names[] = {"position",    "rotation", "quaternion", "linear_vel",
                           "angular_vel", "force",    "torque"};
    for (size_t i = 0; i < std::size(names); ++i) {
      if (std::strcmp(name, names[i]) == 0) fields[i]->assign(values, values + count);
    }
  }
  void rotation(const char* name, const dReal* r) {
    const dReal entries[9] = {r[0], r[1], r[2], r[4], r[5], r[6], r[8], r[9], r[10]};
    reals<9>(name, entries);
  }
  template <typename Fields>
  void summary(const char*, uint64_t value, Fields&&) {
    add(&value, sizeof value);
    if (in_body_) bodies.back().settings = value;
  }
  void end() {}

  std::string digest() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, XXH3_64bits(bytes.data(), bytes.size()));
    return text;
  }

  std::vector<unsigned char> bytes;
  std::vector<BodyFields> bodies;

 private:
  void add(const void* data, size_t size) {
    auto first = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), first, first + size);
  }
  bool in_body_ = false;
  int32_t id_ = 0;
};

std::vector<float> reals_of(const dReal* values, size_t count) {
  return std::vector<float>(values, values + count);
}

// What the walk read from the bodies' records at offsets, and the settings hash kept with each
// body, are what ODE's getters give; where it reads no rotation matrix, the body's is the one
// made from its quaternion, and where it reads no force and torque, none is pending.
void expect_bodies_as_ode_gives_them(const PhysicsContext& ctx, const DocumentedBytes& bytes) {
  const std::vector<WorldBody>& list = ctx.world_bodies.list();
  ASSERT_EQ(bytes.bodies.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    dBodyID body = list[i].body;
    const DocumentedBytes::BodyFields& fields = bytes.bodies[i];
    const dReal* r = dBodyGetRotation(body);
    std::vector<float> rotation = {r[0], r[1], r[2], r[4], r[5], r[6], r[8], r[9], r[10]};
    dMatrix3 m;
    dQtoR(dBodyGetQuaternion(body), m);
    std::vector<float> made = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    EXPECT_EQ(fields.position, reals_of(dBodyGetPosition(body), 3)) << i;
    EXPECT_EQ(fields.rotation.empty() ? made : fields.rotation, rotation) << i;
    EXPECT_EQ(fields.quaternion, reals_of(dBodyGetQuaternion(body), 4)) << i;
    EXPECT_EQ(fields.linear_vel, reals_of(dBodyGetLinearVel(body), 3)) << i;
    EXPECT_EQ(fields.angular_vel, reals_of(dBodyGetAngularVel(body), 3)) << i;
    std::vector<float> none = {0, 0, 0};
    EXPECT_EQ(fields.force.empty() ? none : fields.force, reals_of(dBodyGetForce(body), 3)) << i;
    EXPECT_EQ(fields.torque.empty() ? none : fields.torque, reals_of(dBodyGetTorque(body), 3)) << i;
    EXPECT_EQ(fields.settings, body_settings_hash(body)) << i;
  }
}

// 300 boxes under scattered ids (negative ones too) falling onto a floor among static boxes and
// rays, so that the walk crosses its blocks and buffers; then ids removed, re-used and only
// looked up, and the space's order stirred by the steps. The digest is XXH3 of the documented
// bytes, and the walk's fast reads agree with ODE.
TEST_F(world_digest_before_init, is_the_documented_hash_of_the_documented_bytes) {
  init();
  run_ok({"create_geom_box 1 100 1 100", "set_geom_position 1 0 -0.5 0"});
  for (int i = 0; i < 300; ++i) {
    std::string id = std::to_string((i * 37) % 300 - 150);
    run_ok({"create_body " + id, "set_shape_box " + id + " 1 1 1"});
    std::string at = std::to_string((i % 20) * 1.5 - 15) + " " + std::to_string(1 + i / 20 * 1.2) +
                     " " + std::to_string((i % 7) * 0.3);
    ok("set_position " + id + " " + at);
    if (i % 50 == 0) {
      std::string geom = std::to_string(100 + i);
      run_ok({"create_geom_box " + geom + " 2 0.5 2", "create_ray " + geom + " 0 9 0 0 -1 0 20",
              "set_body_damping " + id + " 0.1 0.2", "add_force " + id + " 1 0 0",
              "set_rotation " + id + " 0.3 0.2 0.1"});
    }
  }
  run_ok({"create_ball_joint 3 4", "create_ball_joint 5 0", "add_ignore_geom_by_rays 100",
          "register_on_collision 7", "assign_unit 12 5", "set_offset 12 0 1 0"});
  auto check = [&] {
    DocumentedBytes bytes;
    visit_world_state(ctx(), bytes);
    EXPECT_EQ(run("get_world_digest"), bytes.digest());
    expect_bodies_as_ode_gives_them(ctx(), bytes);
  };
  check();
  for (int step = 0; step < 40; ++step) ASSERT_EQ(run("update 0.02"), "ok");
  check();
  run_ok({"remove_body 7", "remove_body -150", "create_body 9", "set_offset 400 0 1 0",
          "create_body 10", "set_rotation 10 1 2 3", "add_force 9 0 1 0"});
  check();
  for (int step = 0; step < 5; ++step) ASSERT_EQ(run("update 0.02"), "ok");
  check();
}

// XXH3's 64-bit hash of the objects of an empty world: its numbers, the ground that is not
// built and the last contact that never was.
TEST_F(world_digest_before_init, needs_a_world_and_an_empty_world_has_one_digest) {
  EXPECT_EQ(run("get_world_digest"), "no world");
  init();
  std::string empty = run("get_world_digest");
  DocumentedBytes bytes;
  visit_world_state(ctx(), bytes);
  EXPECT_EQ(empty, bytes.digest());
  init();
  EXPECT_EQ(run("get_world_digest"), empty);
}

// Body 1, a unit box resting on static box 2, ray 4 above it and a joint of body 1 with the world.
const std::vector<std::string> k_scene = {
    "create_geom_box 2 10 1 10", "set_geom_position 2 0 -0.5 0", "create_body 1",
    "set_shape_box 1 1 1 1",     "set_position 1 0 0.5 0",       "create_ray 4 0 5 0 0 -1 0 10",
    "create_ball_joint 1 9"};

class world_digest : public PluginTest {
 protected:
  void SetUp() override {
    init();
    for (const std::string& command : k_scene) ASSERT_EQ(run(command), "ok") << command;
  }
};

TEST_F(world_digest, queries_leave_it_and_every_change_changes_it) {
  struct Case {
    const char* command;
    bool changes;
  };
  const Case cases[] = {
      {"get_position 1", false},
      {"get_position 99", false},  // leaves a blank entry in the body table
      {"test_ray_against_world 4", false},
      {"get_last_contact_info", false},
      {"get_world_digest", false},
      {"add_ignore_geom_by_rays 2", true},
      {"set_position 1 0 0.6 0", true},
      {"set_linear_vel 1 0 0 1", true},
      {"set_angular_vel 1 0 1 0", true},
      {"set_rotation 1 0 0 0.5", true},
      {"set_geom_position 2 0 -0.6 0", true},
      {"create_ray 5 0 5 0 0 -1 0 10", true},
      {"update 0.02", true},
      {"set_sleeping 1 0.5 0.1 0.1", true},
      {"remove_body 1", true},
  };
  std::string before = run("get_world_digest");
  for (const Case& c : cases) {
    std::string reply = run(c.command);
    if (c.changes) {
      ASSERT_EQ(reply, "ok") << c.command;
    }
    std::string after = run("get_world_digest");
    EXPECT_EQ(after != before, c.changes) << c.command;
    before = after;
  }
}

TEST_F(world_digest, is_served_inside_a_collision_callback) {
  std::vector<std::string> nested;
  game().on_result = [&](int depth, std::string_view, std::string_view result) {
    if (depth > 0) nested.emplace_back(result);
  };
  game().add_callback_line(1, "phys: get_world_digest");
  ASSERT_EQ(run("register_on_collision 1"), "ok");
  ASSERT_EQ(run("set_position 1 0 2.4 0"), "ok");
  for (int i = 0; i < 50 && nested.empty(); ++i) ASSERT_EQ(run("update 0.02"), "ok");
  ASSERT_FALSE(nested.empty());
  EXPECT_EQ(nested[0].size(), 16u) << nested[0];
  EXPECT_EQ(nested[0].find_first_not_of("0123456789abcdef"), std::string::npos) << nested[0];
}

const char* const k_flat_mesh =
    "load_trimesh \nv -3 0 -3\nv 3 0 -3\nv 3 0 3\nv -3 0 3\nvn 0 1 0\nf 1//1 3//1 2//1\n"
    "f 1//1 4//1 3//1";
const char* const k_tilted_mesh =
    "load_trimesh \nv -3 0 -3\nv 3 0.5 -3\nv 3 0.5 3\nv -3 0 3\nvn 0 1 0\nf 1//1 3//1 2//1\n"
    "f 1//1 4//1 3//1";

// Two worlds that differ in one piece of state, each reached from the scene above: `first` and
// `second` are the commands that part them ("$0", "$1" stand for the mesh ids this world's
// loads replied), `prepare` what the game or ODE holds differently. Their digests differ from the
// first command on which their worlds do; `probe`, where given, shows a later reply that differs.
struct StatePair {
  const char* state;
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::vector<std::string> probe = {};
  std::function<void(game::Game&)> prepare_second = nullptr;
};

const std::vector<std::string> k_fall = {
    "update 0.02", "update 0.02", "update 0.02", "update 0.02", "update 0.02",
    "update 0.02", "update 0.02", "update 0.02", "update 0.02", "get_position 1"};

// Forty steps, then where body 6 is.
const std::vector<std::string> k_stack_settles = [] {
  std::vector<std::string> steps(40, "update 0.02");
  steps.push_back("get_position 6");
  return steps;
}();

const StatePair k_pairs[] = {
    {"mass",
     {"set_mass_box 1 1 1 1 1"},
     {"set_mass_box 1 2 1 1 1"},
     {"add_force 1 0 200 0", "update 0.02", "get_position 1"}},
    {"a shape's size",
     {"set_shape_box 1 1 1 1", "set_mass_box 1 1 1 1 1"},
     {"set_shape_box 1 1 1 2", "set_mass_box 1 1 1 1 1"},
     {"remove_geom 2", "create_ray 6 0 5 0.8 0 -1 0 10", "test_ray_against_world 6"}},
    {"a static box's size",
     {"create_geom_box 3 1 1 1"},
     {"create_geom_box 3 1 2 1"},
     {"create_ray 6 0 5 0 0 -1 0 10", "add_ignore_body_by_rays 1", "test_ray_against_world 6"}},
    {"the ground's extent", {"build_ground 1024 1024 64"}, {"build_ground 1024 1088 64"}},
    {"the ground's heights",
     {"build_ground 1024 1024 64"},
     {"build_ground 1024 1024 64"},
     {"set_position 1 2 0.6 2", "update 0.02", "update 0.02", "get_position 1"},
     [](game::Game& game) { game.set_terrain([](float x, float) { return x > 0 ? 64.f : 0.f; }); }},
    {"which mesh a trimesh uses",
     {k_flat_mesh, k_tilted_mesh, "create_geom_trimesh 3 $0"},
     {k_flat_mesh, k_tilted_mesh, "create_geom_trimesh 3 $1"},
     {"remove_geom 2", "set_geom_position 3 0 -1 0", "create_ray 6 2 5 0 0 -1 0 10",
      "test_ray_against_world 6"}},
    {"the mesh library's room", {k_flat_mesh}, {}},
    {"a joint's anchor",
     {"create_body 5", "set_shape_box 5 1 1 1", "create_ball_joint 5 0", "set_position 5 0 3 0"},
     {"create_body 5", "set_shape_box 5 1 1 1", "set_position 5 0 3 0", "create_ball_joint 5 0"},
     {"update 0.02", "get_position 5"}},
    {"a body whose id was reused",
     {"create_body 1", "set_shape_box 1 1 1 1", "set_position 1 0 0.5 0"},
     {"create_body 1", "set_shape_box 1 1 1 1", "set_position 1 0 0.5 0.5"},
     {"update 0.02", "get_position 1"}},
    {"the order in which ODE's world holds the bodies (newest first), which a stack's island "
     "follows",
     {"create_body 5", "create_body 6", "create_body 7", "remove_body 5", "set_shape_box 6 1 1 1",
      "set_shape_box 7 1 1 1", "set_position 6 3 0.5 0", "set_position 7 3.2 1.5 0.1"},
     {"create_body 7", "create_body 8", "create_body 6", "remove_body 8", "set_shape_box 6 1 1 1",
      "set_shape_box 7 1 1 1", "set_position 6 3 0.5 0", "set_position 7 3.2 1.5 0.1"},
     k_stack_settles},
    {"a body left in the world when its id was reused",
     {"create_body 7", "create_body 7"},
     {"create_body 7"}},
    {"the frozen-rotation flag", {"freeze_rotations 1 1"}, {}},
    {"the angular speed limit unfreezing leaves",
     {"create_body 5", "set_shape_box 5 1 1 1", "set_position 5 0 5 0", "freeze_rotations 5 1",
      "freeze_rotations 5 0"},
     {"create_body 5", "set_shape_box 5 1 1 1", "set_position 5 0 5 0"},
     {"set_angular_vel 5 0 5000 0", "update 0.02", "get_rotation 5"}},
    {"damping", {"set_body_damping 1 0.1 0.1"}, {"set_body_damping 1 0.2 0.1"}},
    {"a ray's definition",
     {"create_ray 6 0 5 0 0 -1 0 10"},
     {"create_ray 6 0 5 0 0 -1 0 1"},
     {"test_ray_against_world 6"}},
    {"a pending add_force",
     {"create_body 5", "set_shape_box 5 1 1 1", "set_position 5 0 5 0", "add_force 5 0 100 0"},
     {"create_body 5", "set_shape_box 5 1 1 1", "set_position 5 0 5 0"},
     {"update 0.02", "get_position 5"}},
    {"the ray ignore list", {"add_ignore_body_by_rays 1"}, {}, {"test_ray_against_world 4"}},
    {"which of a body's shapes the ray ignore list holds",
     {"add_ignore_body_by_rays 1", "set_shape_box 1 2 2 2"},
     {"set_shape_box 1 2 2 2", "add_ignore_body_by_rays 1"},
     {"test_ray_against_world 4"}},
    {"the last contact",
     {"remove_ray 4", "register_on_collision 1", "create_ray 6 0 5 0 0 -1 0 10", "update 0.02",
      "remove_ray 6"},
     {"remove_ray 4", "register_on_collision 1", "create_ray 6 0 5 0 0 -1 0 3", "update 0.02",
      "remove_ray 6"},
     {"get_last_contact_info"}},
    {"the collision callbacks", {"register_on_collision 1"}, {"register_on_collision 2"}},
    {"a binding", {"assign_unit 1 7"}, {"assign_unit 1 8"}},
    {"a bound body's offset", {"set_offset 1 0 1 0"}, {"set_offset 1 0 2 0"}},
    {"sleeping on", {"set_sleeping 1 0.5 0.1 0.1"}, {}},
    {"the sleeping settings", {"set_sleeping 1 0.5 0.1 0.1"}, {"set_sleeping 1 0.5 0.1 0.2"}},
    {"a body's rest count",
     {"set_sleeping 1 0.5 0.1 0.1", "update 0.02", "update 0.02"},
     {"set_sleeping 1 0.5 0.1 0.1", "update 0.02", "update 0.02", "set_linear_vel 1 0 0 0"}},
    // ODE's sleeping stops a body dead: the awake body's velocities are set to the sleeper's.
    {"a sleeping body against the same body awake",
     {"set_sleeping 1 0 1 1", "update 0.02", "update 0.02"},
     {"set_sleeping 1 0 1 1", "update 0.02", "update 0.02", "set_linear_vel 1 0 0 0",
      "set_angular_vel 1 0 0 0"}},
    {"a static geom moved in place (dirty, so first in the next pass)",
     {"update 0.02", "set_geom_position 2 0 -0.5 0"},
     {"update 0.02"}},
};

class world_digest_pairs : public PluginTest {
 protected:
  struct Run {
    std::string digest;
    std::vector<std::string> probe;
  };

  // The scene, then the commands, `change` (what no command reaches alone), the digest after
  // them, then the probe's replies.
  Run play(const std::vector<std::string>& commands, const std::vector<std::string>& probe,
           const std::function<void(PhysicsContext&)>& change = nullptr) {
    Run result;
    init();
    for (const std::string& command : k_scene) EXPECT_EQ(run(command), "ok") << command;
    std::vector<std::string> meshes;
    for (std::string command : commands) {
      for (size_t i = 0; i < meshes.size(); ++i) {
        std::string mark = "$" + std::to_string(i);
        if (size_t at = command.find(mark); at != std::string::npos) {
          command.replace(at, mark.size(), meshes[i]);
        }
      }
      std::string reply = run(command);
      if (command.starts_with("load_trimesh")) {
        EXPECT_NE(reply, "-1");
        meshes.push_back(reply);
      } else {
        EXPECT_EQ(reply, "ok") << command;
      }
    }
    if (change) change(ctx());
    result.digest = run("get_world_digest");
    for (const std::string& command : probe) result.probe.push_back(run(command));
    return result;
  }
};

TEST_F(world_digest_pairs, part_where_the_worlds_do) {
  for (const StatePair& pair : k_pairs) {
    Run first = play(pair.first, pair.probe);
    if (pair.prepare_second) pair.prepare_second(game());
    Run second = play(pair.second, pair.probe);
    game().set_terrain([](float, float) { return 0.f; });
    EXPECT_NE(first.digest, second.digest) << pair.state;
    if (!pair.probe.empty()) {
      EXPECT_NE(first.probe, second.probe) << pair.state;
    }
  }
}

// ODE's rotation lock, which the solver reads: "freeze_rotations" sets it together with a speed
// limit of 0, so no command parts two worlds by the lock alone, and the pair sets it on its own.
// A box standing on an edge falls flat when it can turn and stays on its edge when locked.
TEST_F(world_digest_pairs, cover_the_solvers_rotation_lock) {
  const std::vector<std::string> edge = {"create_body 5", "set_shape_box 5 1 1 1",
                                         "set_position 5 3 0.8 0", "set_rotation 5 0 0 0.6"};
  std::vector<std::string> probe;
  for (int i = 0; i < 20; ++i) probe.push_back("update 0.02");
  probe.push_back("get_rotation 5");
  Run free = play(edge, probe);
  Run locked = play(edge, probe, [](PhysicsContext& world) {
    dBodyID body = world.bodies.at(5).body;
    dBodySetRotationLocked(body, 1);
    note_body_settings(world, body);
  });
  EXPECT_NE(free.digest, locked.digest);
  EXPECT_NE(free.probe, locked.probe);
  EXPECT_EQ(locked.probe.back(), "0.825336 0.564642 0.000000") << "turned 0.6 about z, as set";
}

// Which model named a root bone: unit 7's model names Neck as bone 2 among three names, unit 8's
// as bone 2 among two (bone 1 has no name). A record that took Neck from unit 7 and then moved
// to unit 8 holds the same fields as one that took it from unit 8, but unit 8's model names too
// few bones for an index of another model, so its Neck is written in one world alone.
TEST_F(world_digest_pairs, cover_the_model_that_named_the_root_bone) {
  game().units().add(7, 0, 0, {"Root", "Chest", "Neck"}, {});
  game().units().add(8, 0, 0, {"Root", "", "Neck"}, {});
  auto neck_height = [&] {
    game::BoneTransformFields fields{};
    EXPECT_TRUE(game().units().bone_transform(8, "Neck", &fields));
    return fields.z;
  };
  const std::vector<std::string> lift = {"set_position 1 0 3 0", "update 0.02"};
  Run moved = play({"assign_unit 1 7", "set_root_bone 1 Neck", "assign_unit 1 8"}, lift);
  float moved_neck = neck_height();
  game().units().add(8, 0, 0, {"Root", "", "Neck"}, {});
  Run own = play({"assign_unit 1 8", "set_root_bone 1 Neck"}, lift);
  EXPECT_NE(moved.digest, own.digest);
  EXPECT_EQ(moved_neck, 0.f) << "an index of unit 7's model past unit 8's names is not written";
  EXPECT_NE(neck_height(), 0.f);
}

// The memory account's charge: a binding command on an id without a body makes a record even
// when it sets nothing, and the record is counted. With the account's limit at the room for one
// more body in the world without it, the next body fits in that world alone.
TEST_F(world_digest_pairs, cover_the_memory_accounts_charge) {
  const std::vector<std::string> probe = {"create_body 20"};
  size_t limit = 0;
  auto set_limit = [&](PhysicsContext& world) {
    if (limit == 0) limit = account_bytes(world) + object_cost(WorldObject::body);
    world.limits.memory = limit;
  };
  Run plain = play({}, probe, set_limit);
  Run recorded = play({"set_offset 9 0 0 0"}, probe, set_limit);
  EXPECT_NE(plain.digest, recorded.digest);
  EXPECT_EQ(plain.probe, std::vector<std::string>{"ok"});
  EXPECT_EQ(recorded.probe, std::vector<std::string>{"no memory"});
}

// A trimesh's mesh is named by its content: the same map in a later world of the process gets
// another mesh id and the same digest and state.
TEST_F(world_digest_pairs, name_a_mesh_by_its_content_never_by_its_id) {
  std::vector<std::string> ids, states;
  auto note = [&](PhysicsContext& world) {
    ids.push_back(std::to_string(world.meshes.first_id()));
    std::string state;
    append_state_text(world, state);
    states.push_back(state);
  };
  const std::vector<std::string> map = {k_flat_mesh, "create_geom_trimesh 3 $0"};
  Run first = play(map, {}, note);
  Run second = play(map, {}, note);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_EQ(first.digest, second.digest);
  EXPECT_EQ(states[0], states[1]);
  EXPECT_NE(states[0].find("mesh="), std::string::npos) << states[0];
}

// Two worlds reset to the same bodies by the same commands, one of which stepped a stack before:
// QuickStep's row order has drawn from ODE's generator, so they part in later steps, and so do
// their digests from the reset on.
TEST_F(world_digest_pairs, cover_odes_random_seed) {
  const std::vector<std::string> stack = {"create_body 3",          "set_shape_box 3 1 1 1",
                                          "set_position 3 0 1.5 0", "create_body 4",
                                          "set_shape_box 4 1 1 1",  "set_position 4 0.2 2.5 0"};
  const std::vector<std::string> reset = {
      "set_position 1 0 0.5 0",  "set_linear_vel 1 0 0 0",  "set_angular_vel 1 0 0 0",
      "set_rotation 1 0 0 0",    "set_position 3 0 1.5 0",  "set_linear_vel 3 0 0 0",
      "set_angular_vel 3 0 0 0", "set_rotation 3 0 0 0",    "set_position 4 0.2 2.5 0",
      "set_linear_vel 4 0 0 0",  "set_angular_vel 4 0 0 0", "set_rotation 4 0 0 0"};
  std::vector<std::string> stepped = stack, fresh = stack;
  for (int i = 0; i < 30; ++i) stepped.push_back("update 0.02");
  stepped.insert(stepped.end(), reset.begin(), reset.end());
  fresh.insert(fresh.end(), reset.begin(), reset.end());
  Run first = play(stepped, {});
  uint32_t stepped_seed = static_cast<uint32_t>(dRandGetSeed());
  Run second = play(fresh, {});
  ASSERT_NE(stepped_seed, static_cast<uint32_t>(dRandGetSeed()));
  EXPECT_NE(first.digest, second.digest);
}

}  // namespace
}  // namespace phys

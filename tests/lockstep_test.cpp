// Lockstep: the same commands give the same replies, and the same world digests, in a session that
// has played other matches before as in a fresh one.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/plugin_test.h"

namespace phys {
namespace {

// A session of its own with its diagnostics dropped, recording every reply of every call,
// nested ones from callbacks included.
class RecordedSession {
 public:
  RecordedSession() {
    previous_ = set_diagnostic_target({[](void*, std::string_view) {}, nullptr});
    session_ = std::make_unique<PluginSession>();
    session_->game.on_result = [this](int depth, std::string_view, std::string_view result) {
      replies.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + std::string(result));
    };
    // The same game everywhere: a sloping terrain, unit 7 with two bones, callback 3's lines.
    session_->game.set_terrain([](float x, float y) { return 0.01f * x - 0.02f * y; });
    new_unit();
    for (const char* line : {"phys: get_lc_b1", "phys: get_position 1", "phys: get_world_digest",
                             "phys: remove_body 2"}) {
      session_->game.add_callback_line(3, line);
    }
  }
  ~RecordedSession() {
    session_.reset();
    set_diagnostic_target(previous_);
  }

  std::string run(std::string_view command) { return session_->run(command); }

  // Unit 7 as a new match begins with it, wherever the match before left it.
  void new_unit() {
    if (session_->game.units().find(7)) session_->game.units().remove(7);
    session_->game.units().add(7, 100, 200, {"Root", "Hand"}, {});
  }

  // Unit 7 as the steps left it: its place and both bones, the game state that "update" moves.
  void record_unit() {
    const game::Unit* unit = session_->game.units().find(7);
    std::string state = "unit " + std::to_string(unit->x) + " " + std::to_string(unit->y);
    for (const char* bone : {"Root", "Hand"}) {
      game::BoneTransformFields f;
      session_->game.units().bone_transform(7, bone, &f);
      for (float v : {f.x, f.y, f.z, f.rx, f.ry, f.rz, f.rw}) state += " " + std::to_string(v);
    }
    replies.push_back(state);
  }

  std::vector<std::string> replies;

 private:
  DiagnosticTarget previous_;
  std::unique_ptr<PluginSession> session_;
};

// A pile of 30 unit boxes over a static floor, and its 30 final positions after 300 steps.
std::vector<std::string> box_pile(RecordedSession& session, const char* step) {
  session.run("init");
  session.run("create_geom_box 1000 40 1 40");
  session.run("set_geom_position 1000 0 -0.5 0");
  for (int i = 0; i < 30; ++i) {
    std::string id = std::to_string(i + 1);
    session.run("create_body " + id);
    session.run("set_shape_box " + id + " 1 1 1");
    session.run("set_position " + id + " " + std::to_string((i % 5) * 1.1 - 2.2) + " " +
                std::to_string(0.6 + (i / 5) * 1.05) + " " + std::to_string((i / 5) % 2 * 0.3));
  }
  for (int i = 0; i < 300; ++i) session.run(std::string("update ") + step);
  std::vector<std::string> positions;
  for (int i = 0; i < 30; ++i)
    positions.push_back(session.run("get_position " + std::to_string(i + 1)));
  return positions;
}

// Sessions share the process's one hooked string function: one lives at a time.
TEST(lockstep, a_box_pile_ends_alike_behind_a_pile_stepped_otherwise) {
  std::vector<std::string> alone;
  {
    RecordedSession first;
    alone = box_pile(first, "0.02");
  }
  RecordedSession used;
  box_pile(used, "0.015");
  EXPECT_EQ(box_pile(used, "0.02"), alone);
}

// Random valid command streams. Ids come from a small range so that commands meet the objects that
// others made; mesh ids are those this stream's own "load_trimesh" replied, whatever the session
// loaded before.
class CommandStream {
 public:
  explicit CommandStream(uint32_t seed) : random_(seed) {}

  // Sends one command to the session; `meshes` holds the ids its loads replied so far.
  void send_next(RecordedSession& session, std::vector<std::string>& meshes) {
    std::string command = next_command(meshes);
    std::string reply = session.run(command);
    if (command.starts_with("load_trimesh")) {
      // Compared as the stream's k-th mesh, not by the id the session gave it.
      meshes.push_back(reply);
      session.replies.back() = "mesh " + std::to_string(meshes.size() - 1);
    }
    // After every step the digest (recorded like any reply) and the game state it moved.
    if (command.starts_with("update")) {
      session.run("get_world_digest");
      session.record_unit();
    }
  }

 private:
  uint32_t pick(uint32_t count) { return random_() % count; }
  std::string id() { return std::to_string(static_cast<int>(pick(14)) - 3); }
  std::string real(int low, int high) {
    return std::to_string(low +
                          static_cast<int>(pick(static_cast<uint32_t>(high - low) * 8)) / 8.0);
  }
  std::string reals(int count, int low, int high) {
    std::string out;
    for (int i = 0; i < count; ++i) out += " " + real(low, high);
    return out;
  }

  std::string next_command(const std::vector<std::string>& meshes) {
    switch (pick(30)) {
      case 0:
      case 1: return "create_body " + id();
      case 2: return "set_shape_box " + id() + reals(3, 1, 3);
      case 3: return "set_shape_sphere " + id() + reals(1, 1, 2);
      case 4: return "set_shape_capsule " + id() + reals(2, 1, 2);
      case 5:
      case 6: return "set_position " + id() + reals(3, -4, 6);
      case 7: return "set_linear_vel " + id() + reals(3, -5, 5);
      case 8: return "set_angular_vel " + id() + reals(3, -5, 5);
      case 9: return "set_rotation " + id() + reals(3, -3, 3);
      case 10: return "add_force " + id() + reals(3, -50, 50);
      case 11: return "create_ball_joint " + id() + " " + id();
      case 12: return "remove_body " + id();
      case 13: return "create_geom_box " + id() + reals(3, 1, 8);
      case 14: return "set_geom_position " + id() + reals(3, -6, 2);
      case 15: return "remove_geom " + id();
      case 16: return "create_ray " + id() + reals(3, -4, 4) + reals(3, -1, 2) + reals(1, 1, 20);
      case 17: return "test_ray_against_world " + id();
      case 18:
        return pick(2) ? "add_ignore_body_by_rays " + id() : "remove_ignore_geom_by_rays " + id();
      case 19: return pick(2) ? "add_ignore_geom_by_rays " + id() : "remove_ray " + id();
      case 20:
        return "load_trimesh \nv -3 0 -3\nv 3 0 -3\nv 3 " + real(0, 2) +
               " 3\nv -3 0 3\nf 1 2 3\nf 1 3 4";
      case 21: {
        if (meshes.empty()) return "get_lc_g2";
        return "create_geom_trimesh " + id() + " " +
               meshes[pick(static_cast<uint32_t>(meshes.size()))];
      }
      case 22: return pick(4) ? "register_on_collision 3" : "build_ground 1024 1024 64";
      case 23:
        return pick(2) ? "assign_unit " + id() + " 7" : "assign_body_to_bone " + id() + " 7 Hand";
      case 24:
        return pick(2) ? "freeze_rotations " + id() + " 1"
                       : "set_body_damping " + id() + reals(2, 0, 1);
      case 25: return pick(2) ? "set_mass_box " + id() + reals(4, 1, 3) : "get_last_contact_info";
      case 26: return pick(2) ? "get_position " + id() : "get_rotation " + id();
      default: return std::string("update ") + (pick(2) ? "0.02" : "0.0125");
    }
  }

  std::mt19937 random_;
};

// Every reply of the stream `seed`, sent after "init" to `session`.
std::vector<std::string> play(RecordedSession& session, uint32_t seed, int commands) {
  session.replies.clear();
  session.new_unit();
  session.run("init");
  CommandStream stream(seed);
  std::vector<std::string> meshes;
  for (int i = 0; i < commands; ++i) stream.send_next(session, meshes);
  return session.replies;
}

// One test per stream, so that the streams run side by side.
class lockstep_stream : public ::testing::TestWithParam<uint32_t> {};

TEST_P(lockstep_stream, answers_alike_in_a_fresh_and_a_used_session) {
  constexpr int k_commands = 400;
  uint32_t seed = GetParam();
  std::vector<std::string> expected;
  {
    RecordedSession fresh;
    expected = play(fresh, seed, k_commands);
  }
  // The used session plays other streams first, each after "init" behind the one before.
  RecordedSession used;
  for (uint32_t other : {seed + 100, seed + 200}) play(used, other, k_commands);
  std::vector<std::string> replies = play(used, seed, k_commands);
  for (size_t i = 0; i < replies.size() && i < expected.size(); ++i) {
    ASSERT_EQ(replies[i], expected[i]) << "seed " << seed << ", reply " << i;
  }
  ASSERT_EQ(replies.size(), expected.size()) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(random, lockstep_stream,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
}  // namespace phys

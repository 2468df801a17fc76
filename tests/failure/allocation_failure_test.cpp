// Every command that makes or changes an object, and "update", with its 1st, 2nd, 3rd ...
// allocation failing in turn (the plug-in's and ODE's alike) until the command needs no more:
// the command replies as it does when memory runs out and leaves the world as it was before it,
// which a battery of commands then reads; "update" may instead leave the world broken, and says
// so. Run in the sanitizer build, a freed object left in the world is a report.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "physics/context_parts.h"
#include "physics/ode_allocator.h"
#include "physics/ode_types.h"
#include "text/diagnostics.h"
#include "tools/physim/plugin_session.h"

namespace phys {
namespace {

constexpr std::string_view k_mesh =
    "load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nv 1 0 1\nvn 0 1 0\nf 1//1 3//1 2//1\nf 2//1 3//1 "
    "4//1";

// A world with one of everything a command can make, its ids fixed: a ground, two static geoms,
// three bodies of the three shapes, a joint, two rays, an ignore entry, a binding record and one
// recorded contact.
void build_scene(PluginSession& session, bool asleep = false) {
  auto ok = [&](const std::string& command) { ASSERT_EQ(session.run(command), "ok") << command; };
  ok("init");
  ok("build_ground 256 256 32");
  ok("create_geom_box 1 20 1 20");
  ok("set_geom_position 1 0 -0.5 0");
  std::string mesh = session.run(k_mesh);
  ASSERT_NE(mesh, "-1");
  ok("create_geom_trimesh 2 " + mesh);
  ok("set_geom_position 2 5 0 5");
  ok("create_body 1");
  ok("set_shape_box 1 1 1 1");
  ok("set_position 1 0 0.49 0");
  ok("create_body 2");
  ok("set_shape_sphere 2 0.5");
  ok("set_position 2 2 1 0");
  ok("create_body 3");
  ok("set_shape_capsule 3 0.3 1");
  ok("set_position 3 -2 1.5 0");
  ok("create_ball_joint 1 2");
  ok("create_ray 1 0 5 0 0 -1 0 10");
  ok("create_ray 2 2 5 0 0 -1 0 10");
  ok("add_ignore_geom_by_rays 2");
  ok("set_offset 7 1 2 3");
  ok("update 0.02");
  if (!asleep) return;
  // Sleeping on, and the bodies that rest asleep (the box on the floor and the sphere joined to
  // it; the capsule is still falling).
  ok("set_sleeping 1 0 1 1");
  for (int i = 0; i < 5; ++i) ok("update 0.02");
}

// What the battery reads of the world: every object's state through the commands, the counts of
// the tables beside the space, the world stepped on, then everything removed and stepped again.
std::string battery(PluginSession& session) {
  std::string out;
  auto ask = [&](const std::string& command) {
    out += command + " -> " + session.run(command) + "\n";
  };
  auto read_world = [&] {
    for (int id = 1; id <= 5; ++id) {
      std::string n = std::to_string(id);
      ask("get_position " + n);
      ask("get_rotation " + n);
      ask("get_linear_velocity " + n);
      ask("test_ray_against_world " + n);
    }
    ask("get_last_contact_info");
    ask("get_world_digest");
    const ContextParts ctx = parts_of(session.ctx);
    if (ctx.world != nullptr) {
      out += "geoms " + std::to_string(dSpaceGetNumGeoms(ctx.space)) + ", bodies " +
             std::to_string(ctx.world_bodies.size()) + ", rays " + std::to_string(ctx.ray_count) +
             ", triangles " + std::to_string(ctx.trimesh_triangles) + "\n";
    }
    out += "tables " + std::to_string(ctx.bodies.size()) + " " + std::to_string(ctx.geoms.size()) +
           " " + std::to_string(ctx.rays.size()) + " " + std::to_string(ctx.ray_ignore.size()) +
           " " + std::to_string(ctx.joints.size()) + " " + std::to_string(ctx.triggers.size()) +
           "\n";
  };
  read_world();
  for (int i = 0; i < 3; ++i) ask("update 0.02");
  read_world();
  for (int id = 1; id <= 9; ++id) {
    std::string n = std::to_string(id);
    ask("remove_body " + n);
    ask("remove_geom " + n);
    ask("remove_ray " + n);
  }
  ask("update 0.02");
  read_world();
  return out;
}

struct SweepCase {
  const char* command;
  const char* reply;  // when memory suffices
  bool allocates = true;
  // "init" lets the old world go before it makes the new one: when memory runs out there is
  // no world to keep, only the next "init" to work.
  bool replaces_world = false;
  // Run in the scene with sleeping on and its resting bodies asleep.
  bool asleep = false;
};

// gtest names a case by its command.
void PrintTo(const SweepCase& c, std::ostream* out) {
  std::string_view command = c.command;
  *out << command.substr(0, command.find('\n'));
}

// The replies a command gives when memory runs out.
bool out_of_memory_reply(const std::string& reply) { return reply == "no memory" || reply == "-1"; }

class allocation_failures : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    // The plug-in's diagnostic lines go nowhere: collecting them would allocate inside commands.
    previous_ = set_diagnostic_target({[](void*, std::string_view) {}, nullptr});
  }
  void TearDown() override {
    fail_allocations_after(-1, FailureMode::once);
    set_diagnostic_target(previous_);
  }

 private:
  DiagnosticTarget previous_;
};

TEST_P(allocation_failures, leave_the_world_as_it_was) {
  const SweepCase& c = GetParam();
  std::string before, after;
  {
    PluginSession session;
    build_scene(session, c.asleep);
    before = battery(session);
  }
  {
    PluginSession session;
    build_scene(session, c.asleep);
    ASSERT_EQ(session.run(c.command), c.reply);
    after = battery(session);
  }
  int failures = 0;
  for (int64_t allowed = 0;; ++allowed) {
    SCOPED_TRACE("allocations allowed before the failure: " + std::to_string(allowed));
    PluginSession session;
    build_scene(session, c.asleep);
    fail_allocations_after(allowed, FailureMode::once);
    std::string reply = session.run(c.command);
    bool failed = planned_failure_happened();
    fail_allocations_after(-1, FailureMode::once);
    if (!failed) {
      EXPECT_EQ(reply, c.reply);
      break;
    }
    ++failures;
    if (reply == c.reply) {
      EXPECT_EQ(battery(session), after) << "the command went on without the allocation";
    } else if (c.replaces_world) {
      EXPECT_TRUE(out_of_memory_reply(reply) || reply == "ode failed") << reply;
    } else if (parts_of(session.ctx).broken) {
      // Only the step's own failures break the world, and they say so.
      EXPECT_EQ(std::string_view(c.command).substr(0, 6), "update") << reply;
      EXPECT_EQ(reply, "no memory");
      EXPECT_EQ(session.run("get_position 1"), "ode failed");
    } else {
      EXPECT_TRUE(out_of_memory_reply(reply)) << reply;
      EXPECT_EQ(battery(session), before);
    }
    // Whatever the failure left, "init" starts a world like any other.
    build_scene(session, c.asleep);
    EXPECT_EQ(battery(session), before);
    if (HasFailure()) break;
  }
  EXPECT_EQ(failures > 0, c.allocates) << failures << " allocations failed in turn";
}

const SweepCase k_cases[] = {
    {"create_body 4", "ok"},
    {"create_body 1", "ok"},
    {"set_shape_box 3 1 2 1", "ok"},
    {"set_shape_sphere 1 0.4", "ok"},
    {"set_shape_capsule 2 0.2 1", "ok"},
    {"create_geom_box 9 1 1 1", "ok"},
    {"create_geom_box 1 2 2 2", "ok"},
    {"create_geom_trimesh 8 0", "ok"},
    {"create_ray 5 0 5 0 0 -1 0 10", "ok"},
    {"create_ray 1 1 5 0 0 -1 0 10", "ok"},
    {"create_ball_joint 2 3", "ok"},
    {"register_on_collision 1", "ok"},
    {"add_ignore_body_by_rays 1", "ok"},
    {"add_ignore_geom_by_rays 1", "ok"},
    {"remove_body 2", "ok"},
    {"remove_geom 2", "ok", false},
    {"remove_ray 1", "ok", false},
    {"build_ground 512 256 16", "ok"},
    {"load_trimesh \nv 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 1 0\nf 1//1 3//1 2//1", "1"},
    {"set_position 3 1 2 3", "ok", false},
    {"set_geom_position 1 0 -1 0", "ok", false},
    {"set_mass_box 1 2 1 1 1", "ok", false},
    {"freeze_rotations 1 1", "ok", false},
    {"assign_unit 6 0", "ok"},
    {"set_offset 6 1 1 1", "ok"},
    {"test_ray_against_world 1", "0.000000 0.992033 0.000000"},
    {"update 0.02", "ok"},
    {"init", "ok", true, true},
    // Sleeping turned on and off allocates nothing; the commands that wake sleeping bodies wake
    // them after whatever may fail, or not at all.
    {"set_sleeping 1 0.5 0.1 0.1", "ok", false},
    {"set_sleeping 0 0 0 0", "ok", false, false, true},
    {"create_body 4", "ok", true, false, true},
    {"set_shape_box 1 1 2 1", "ok", true, false, true},
    {"create_geom_box 9 1 1 1", "ok", true, false, true},
    {"remove_body 1", "ok", true, false, true},
    {"remove_geom 1", "ok", false, false, true},
    {"build_ground 512 256 16", "ok", true, false, true},
    {"set_position 1 1 2 3", "ok", false, false, true},
    {"set_geom_position 1 0 -1 0", "ok", false, false, true},
    {"set_linear_vel 2 1 0 0", "ok", false, false, true},
    {"update 0.02", "ok", true, false, true},
};

std::string case_name(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name;
  for (char c : std::string_view(info.param.command).substr(0, 40)) {
    if (c == '\n') break;
    name += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return name + (info.param.asleep ? "_asleep_" : "_") + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(commands, allocation_failures, ::testing::ValuesIn(k_cases), case_name);

}  // namespace
}  // namespace phys

// Commands that a collision callback sends while "update" is inside its collide pass: served,
// removals answered at once and carried out after the pass, and the world-wide commands refused.
// Under ASan a removal carried out inside the pass is a use-after-free in ODE's space.
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/ode_types.h"
#include "tests/plugin_test.h"
#include "text/number_text.h"
#include "text/split_text.h"

namespace phys {
namespace {

// A reply of three reals.
bool three_reals(const std::string& reply) {
  size_t count = 0;
  for_each_token(reply, ' ', [&](std::string_view) { ++count; });
  return count == 3 && reply.find_first_not_of("0123456789.- ") == std::string::npos;
}

class collide_pass;

// "reals" in a row's replies stands for any reply of three reals, "" for any reply.
struct InPassCase {
  const char* name;
  std::vector<std::string> lines;  // the callback's commands, without "phys: "
  std::vector<std::string> replies;
  std::function<void(collide_pass&)> after;  // checks of the world after that update
};

// A static 10 by 1 by 10 box (geom 4) whose top face is y = 0, a unit box body 3 dropped onto it
// from 2.5 (its first reported contact is in step 35), and ray 5 off to the side, touching nothing
// (a ray that touches something is reported like any other pair).
class collide_pass : public PluginTest, public ::testing::WithParamInterface<InPassCase> {
 public:
  std::string send(const std::string& command) { return run(command); }
  float height_of(const std::string& command) {
    std::array<std::string_view, 4> tokens;
    std::string reply = run(command);
    EXPECT_EQ(split_text(reply, ' ', tokens), 3u) << reply;
    return parse_real(tokens[1]);
  }
  uint64_t callbacks_run() { return game().callbacks_run; }
  size_t geom_count() { return static_cast<size_t>(dSpaceGetNumGeoms(parts().space)); }
  ContextParts world() { return parts(); }

 protected:
  void SetUp() override {
    init();
    run_ok({"create_geom_box 4 10 1 10", "set_geom_position 4 0 -0.5 0", "create_body 3",
            "set_shape_box 3 1 1 1", "set_position 3 0 2.5 0", "create_ray 5 20 0.5 0 -1 0 0 5",
            "register_on_collision 1"});
    game().on_result = [this](int depth, std::string_view, std::string_view result) {
      if (depth > 0) nested.emplace_back(result);
    };
  }

  // Steps until the callback has run once; its lines' replies are then in `nested`.
  void step_until_reported() {
    for (int i = 0; i < 200 && game().callbacks_run == 0; ++i) {
      ASSERT_EQ(run("update 0.02"), "ok") << "step " << i;
    }
    ASSERT_EQ(game().callbacks_run, 1u);
  }

  std::vector<std::string> nested;
};

// Each row: one update of the landing, in a fresh world.
const InPassCase k_cases[] = {
    {"queries are served",
     {"get_position 3", "get_last_contact_info", "get_lc_g2", "get_linear_velocity 3"},
     {"reals", "", "", "reals"},
     nullptr},
    {"setters are served and act in the step that follows the pass",
     {"set_linear_vel 3 0 5 0", "set_body_damping 3 0 0", "add_force 3 0 1 0"},
     {"ok", "ok", "ok"},
     [](collide_pass& t) { EXPECT_GT(t.height_of("get_linear_velocity 3"), 4.0f); }},
    {"creations are served and join the next pass",
     {"create_body 8", "set_shape_sphere 8 0.5", "set_position 8 3 0 0", "create_geom_box 9 1 1 1",
      "create_ray 10 0 3 0 0 -1 0 5", "load_trimesh v 0 0 0"},
     {"ok", "ok", "ok", "ok", "ok", "0"},
     [](collide_pass& t) {
       EXPECT_EQ(t.geom_count(), 6u) << "boxes 4 and 9, rays 5 and 10, the shapes of 3 and 8";
       EXPECT_NE(t.send("get_position 8"), "not found");
       // Ball 8 sits half inside box 4 and ray 10 crosses boxes 3 and 4, yet the pass that made
       // them reported only the pair that ran the callback; the next one reports them too.
       t.send("update 0.02");
       EXPECT_GE(t.callbacks_run(), 1u + 4u);
     }},
    {"removals reply at once, and the objects answer until the pass ends",
     {"remove_body 3", "get_position 3", "remove_geom 4", "set_geom_position 4 1 -0.5 0",
      "create_ray 10 0 10 0 0 -1 0 20", "remove_ray 10", "test_ray_against_world 10",
      "remove_ray 5", "remove_body 77", "remove_geom 77", "remove_ray 77"},
     {"ok", "reals", "ok", "ok", "ok", "ok", "reals", "ok", "not found", "ok", "ok"},
     [](collide_pass& t) {
       EXPECT_EQ(t.send("get_position 3"), "not found");
       EXPECT_EQ(t.send("set_geom_position 4 0 0 0"), "not found");
       EXPECT_EQ(t.send("test_ray_against_world 10"), "no col");
       EXPECT_EQ(t.geom_count(), 1u) << "body 3's box stays behind as static geometry";
     }},
    {"an object asked to go twice goes once",
     {"remove_body 3", "remove_body 3", "remove_geom 4", "remove_geom 4", "remove_ray 5",
      "remove_ray 5"},
     {"ok", "ok", "ok", "ok", "ok", "ok"},
     [](collide_pass& t) {
       EXPECT_EQ(t.send("get_position 3"), "not found");
       EXPECT_EQ(t.geom_count(), 1u);
     }},
    {"a body made again under a removed id is the one that stays",
     {"remove_body 3", "create_body 3", "set_position 3 0 7 0"},
     {"ok", "ok", "ok"},
     [](collide_pass& t) { EXPECT_GT(t.height_of("get_position 3"), 6.9f); }},
    {"a body made again and removed again goes with the first",
     {"remove_body 3", "create_body 3", "remove_body 3"},
     {"ok", "ok", "ok"},
     [](collide_pass& t) { EXPECT_EQ(t.send("get_position 3"), "not found"); }},
    {"init, update and build_ground are refused and change nothing",
     {"init", "update 0.02", "build_ground 100 100 10", "get_position 3"},
     {"busy", "busy", "busy", "reals"},
     [](collide_pass& t) {
       EXPECT_EQ(t.world().ground.geom, nullptr);
       EXPECT_EQ(t.geom_count(), 3u);
       EXPECT_NE(t.send("get_position 3"), "not found");
     }},
    {"ray tests are served against the world as it stands in the pass",
     {"create_ray 10 0 10 0 0 -1 0 20", "remove_body 3", "test_ray_against_world 10",
      "set_geom_position 4 0 -2.5 0", "test_ray_against_world 10"},
     {"ok", "ok", "reals", "ok", "reals"},
     nullptr},
};

TEST_P(collide_pass, a_command_sent_from_a_callback) {
  const InPassCase& c = GetParam();
  for (const std::string& line : c.lines) game().add_callback_line(1, "phys: " + line);
  step_until_reported();
  ASSERT_EQ(nested.size(), c.replies.size());
  for (size_t i = 0; i < nested.size(); ++i) {
    if (c.replies[i] == "reals") {
      EXPECT_TRUE(three_reals(nested[i])) << c.lines[i] << ": " << nested[i];
    } else if (!c.replies[i].empty()) {
      EXPECT_EQ(nested[i], c.replies[i]) << c.lines[i];
    }
  }
  EXPECT_EQ(parts().collide_pass_depth, 0);
  EXPECT_TRUE(parts().deferred_removals.empty());
  if (c.after) c.after(*this);
  // The next update runs the callback's commands again for every report; what they made in the
  // pass before takes part in that one.
  EXPECT_EQ(run("update 0.02"), "ok");
}

INSTANTIATE_TEST_SUITE_P(kinds, collide_pass, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<InPassCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace phys

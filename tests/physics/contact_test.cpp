#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/contact_report.h"
#include "tests/plugin_test.h"
#include "text/number_text.h"
#include "text/split_text.h"

namespace phys {
namespace {

// A world with a static 10 by 1 by 10 box (geom id 4) whose top face is the plane y = 0, and the
// replies of every command that a collision callback sends.
class contacts : public PluginTest {
 protected:
  void SetUp() override {
    init();
    ok("create_geom_box 4 10 1 10");
    ok("set_geom_position 4 0 -0.5 0");
    game().on_result = [this](int depth, std::string_view, std::string_view result) {
      if (depth > 0) nested.emplace_back(result);
    };
  }

  // A unit box body at (x, y, z), falling. Dropped from 2.5 its first contact is 0.095 deep; from
  // 1.5 it would be 0.0066, too shallow to report.
  void drop_box(int id, float x, float y, float z = 0) {
    std::string name = std::to_string(id);
    ok("create_body " + name);
    ok("set_shape_box " + name + " 1 1 1");
    ok("set_position " + name + " " + std::to_string(x) + " " + std::to_string(y) + " " +
       std::to_string(z));
  }

  // Steps until a callback has run (or the step limit).
  void step_until_reported(int limit = 200) {
    uint64_t before = game().callbacks_run;
    for (int i = 0; i < limit && game().callbacks_run == before; ++i) ok("update 0.02");
  }

  static std::vector<float> numbers(std::string_view reply) {
    std::vector<float> out;
    for_each_token(reply, ' ', [&](std::string_view t) { out.push_back(parse_real(t)); });
    return out;
  }

  std::vector<std::string> nested;
};

TEST_F(contacts, queries_before_any_contact_report_zeros) {
  const CommandCase cases[] = {
      {"get_last_contact_info",
       "0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000"},
      {"get_lc_pos", "0.000000 0.000000 0.000000"},
      {"get_lc_n", "0.000000 0.000000 0.000000"},
      {"get_lc_b1", "0"},
      {"get_lc_g1", "0"},
      {"get_lc_b2", "0"},
      {"get_lc_g2", "0"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

TEST_F(contacts, box_landing_on_static_box_is_reported_on_the_top_face) {
  game().add_callback_line(11, "phys: get_last_contact_info");
  ok("register_on_collision 11");
  drop_box(3, 1, 2.5f);
  step_until_reported();
  ASSERT_EQ(game().callbacks_run, 1u);
  ASSERT_EQ(nested.size(), 1u);

  // The space delivers the pair in its own order; the static box is on one side, body 3 on the
  // other.
  std::vector<float> info = numbers(nested[0]);
  ASSERT_EQ(info.size(), 9u) << nested[0];
  bool body_first = info[0] == 3;
  EXPECT_EQ(info[body_first ? 1 : 0], 0) << nested[0];
  EXPECT_EQ(run(body_first ? "get_lc_g2" : "get_lc_g1"), "4");
  EXPECT_EQ(run(body_first ? "get_lc_g1" : "get_lc_g2"), "0");
  EXPECT_EQ(run(body_first ? "get_lc_b1" : "get_lc_b2"), "3");
  // A corner of the box's bottom face, within the static box's top face.
  EXPECT_NEAR(std::fabs(info[2] - 1), 0.5f, 0.05f);
  EXPECT_NEAR(info[3], 0, 0.1f);
  EXPECT_NEAR(std::fabs(info[4]), 0.5f, 0.05f);
  // The normal is along Y (its sign follows the side order), the depth that of a landing.
  EXPECT_NEAR(std::fabs(info[6]), 1, 1e-4f);
  EXPECT_NEAR(info[5], 0, 1e-4f);
  EXPECT_NEAR(info[7], 0, 1e-4f);
  EXPECT_GT(info[8], 0.01f);
  EXPECT_EQ(run("get_last_contact_info"), nested[0]);
}

TEST_F(contacts, a_handle_registered_twice_runs_twice_in_order) {
  game().add_callback_line(1, "phys: get_lc_b1");
  game().add_callback_line(2, "phys: get_lc_g1");
  ok("register_on_collision 1");
  ok("register_on_collision 2");
  ok("register_on_collision 1");
  drop_box(3, 0, 2.5f);
  step_until_reported();
  // One pair is recorded in the landing step: handle 1, handle 2, handle 1 again. Of the body id
  // and the geom id of the first side one is 0 and the other is not, so the order shows.
  ASSERT_EQ(game().callbacks_run, 3u);
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_NE(nested[0], nested[1]);
  EXPECT_EQ(nested[0], nested[2]);
  EXPECT_EQ(nested[1], run("get_lc_g1"));
}

TEST_F(contacts, a_handle_registered_by_a_callback_runs_from_the_next_contact_on) {
  // Every run of handle 1 registers handle 2 once more.
  game().add_callback_line(1, "phys: register_on_collision 2");
  game().add_callback_line(2, "phys: get_lc_b1");
  ok("register_on_collision 1");
  drop_box(3, 0, 2.5f);
  step_until_reported();
  // The landing step ran the one handle in the list when it started; the next step, with the
  // box still 0.076 deep, runs handle 1 and the handle 2 it added, but not the 2 added meanwhile.
  EXPECT_EQ(game().callbacks_run, 1u);
  EXPECT_TRUE(nested.size() == 1 && nested[0] == "ok");
  ok("update 0.02");
  EXPECT_EQ(game().callbacks_run, 3u);
  EXPECT_EQ(parts().triggers, (CollisionTriggerList{1, 2, 2}));
}

TEST_F(contacts, each_callback_run_sees_its_own_pair) {
  game().add_callback_line(5, "phys: get_lc_b1");
  game().add_callback_line(5, "phys: get_lc_b2");
  game().add_callback_line(5, "phys: get_lc_pos");
  ok("register_on_collision 5");
  // Two boxes far apart land in the same step.
  drop_box(1, -3, 2.5f);
  drop_box(2, 3, 2.5f);
  step_until_reported();
  ASSERT_EQ(nested.size(), 6u);
  std::vector<int> seen;
  for (size_t run = 0; run < 2; ++run) {
    int b1 = parse_int(nested[run * 3]), b2 = parse_int(nested[run * 3 + 1]);
    int body = b1 != 0 ? b1 : b2;
    EXPECT_EQ(b1 * b2, 0) << "one side is the static box";
    std::vector<float> pos = numbers(nested[run * 3 + 2]);
    EXPECT_NEAR(pos[0], body == 1 ? -3 : 3, 0.55f) << "run " << run;
    seen.push_back(body);
  }
  EXPECT_NE(seen[0], seen[1]);
}

TEST_F(contacts, ids_print_signed_and_unsigned) {
  game().add_callback_line(1, "phys: get_lc_b1");
  ok("register_on_collision 1");
  drop_box(-1, 0, 2.5f);
  step_until_reported();
  std::string b1 = run("get_lc_b1"), b2 = run("get_lc_b2");
  EXPECT_TRUE((b1 == "-1" && b2 == "0") || (b1 == "0" && b2 == "-1")) << b1 << " " << b2;
  std::string info = run("get_last_contact_info");
  EXPECT_TRUE(info.starts_with("4294967295 0 ") || info.starts_with("0 4294967295 ")) << info;
}

TEST_F(contacts, only_first_contacts_deeper_than_the_threshold_are_recorded) {
  // The record is read back through the queries, so this goes straight to record_contact, within
  // a pass's budget.
  ok("register_on_collision 1");
  start_step_budget(ctx());
  dGeomID a = parts().geoms.at(4);
  struct DepthCase {
    float depth;
    bool recorded;
  };
  const DepthCase cases[] = {
      {0.01f, false}, {0.005f, false}, {std::nanf(""), false}, {0.0101f, true}, {0.5f, true}};
  for (const DepthCase& c : cases) {
    parts().last_contact = LastContact{};
    dContact contact{};
    contact.geom.depth = c.depth;
    contact.geom.pos[1] = 7;
    uint64_t before = game().callbacks_run;
    record_contact(ctx(), a, a, contact);
    EXPECT_EQ(game().callbacks_run - before, c.recorded ? 1u : 0u) << c.depth;
    EXPECT_EQ(run("get_lc_g1"), c.recorded ? "4" : "0") << c.depth;
    EXPECT_EQ(run("get_lc_pos"),
              c.recorded ? "0.000000 7.000000 0.000000" : "0.000000 0.000000 0.000000");
  }
}

TEST_F(contacts, without_callbacks_nothing_is_recorded_but_bodies_still_land) {
  drop_box(3, 0, 2.5f);
  for (int i = 0; i < 100; ++i) ok("update 0.02");
  EXPECT_EQ(run("get_lc_b1"), "0");
  EXPECT_EQ(run("get_lc_b2"), "0");
  EXPECT_NEAR(numbers(run("get_position 3"))[1], 0.5f, 0.02f);
}

TEST_F(contacts, destroyed_geoms_keep_answering_their_ids) {
  game().add_callback_line(1, "phys: get_lc_g1");
  ok("register_on_collision 1");
  drop_box(3, 0, 2.5f);
  step_until_reported();
  std::string before = run("get_last_contact_info");
  std::string g1 = run("get_lc_g1"), g2 = run("get_lc_g2");
  ok("remove_geom 4");
  EXPECT_EQ(run("get_last_contact_info"), before);
  EXPECT_EQ(run("get_lc_g1"), g1);
  EXPECT_EQ(run("get_lc_g2"), g2);
  // The removed body's shape stays in the world without a body, and reads as such.
  ok("remove_body 3");
  std::string bodiless = run("get_last_contact_info");
  EXPECT_TRUE(bodiless.starts_with("0 0 ")) << bodiless;
  EXPECT_EQ(bodiless.substr(4), before.substr(4));
  // A second init destroys the old world and the record with it, and no callback is registered
  // any more.
  const std::string none = "0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000";
  init();
  EXPECT_EQ(run("get_last_contact_info"), none);
  ok("create_geom_box 4 10 1 10");
  ok("set_geom_position 4 0 -0.5 0");
  drop_box(8, 0, 2.5f);
  uint64_t runs = game().callbacks_run;
  for (int i = 0; i < 60; ++i) ok("update 0.02");
  EXPECT_EQ(game().callbacks_run, runs);
  EXPECT_EQ(run("get_last_contact_info"), none);
}

TEST_F(contacts, a_removed_ray_is_not_read_again) {
  // A ray straight down onto static box 4 is recorded in the pass like any pair; it has neither
  // body nor geom id. Once removed, a new geom that may take its memory must not show through.
  ok("register_on_collision 1");
  ok("create_ray 2 0 5 0 0 -1 0 10");
  ok("update 0.02");
  ASSERT_EQ(game().callbacks_run, 1u);
  std::string before = run("get_last_contact_info");
  std::string g1 = run("get_lc_g1"), g2 = run("get_lc_g2");
  EXPECT_TRUE((g1 == "4" && g2 == "0") || (g1 == "0" && g2 == "4")) << g1 << " " << g2;
  ok("remove_ray 2");
  ok("create_ray 3 0 5 0 0 -1 0 10");
  ok("create_geom_box 9 1 1 1");
  EXPECT_EQ(run("get_last_contact_info"), before);
  EXPECT_EQ(run("get_lc_g1"), g1);
  EXPECT_EQ(run("get_lc_g2"), g2);
}

// A new world answers the contact queries as a freshly loaded plug-in does, not with the last
// contact of the world before.
TEST_F(contacts, a_second_init_forgets_the_last_contact) {
  game().add_callback_line(1, "phys: get_lc_g1");
  ok("register_on_collision 1");
  drop_box(3, 0, 2.5f);
  step_until_reported();
  std::string before = run("get_last_contact_info");
  ASSERT_TRUE(before.starts_with("3 0 ") || before.starts_with("0 3 ")) << before;
  init();
  const CommandCase cases[] = {
      {"get_last_contact_info",
       "0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000"},
      {"get_lc_b1", "0"},
      {"get_lc_g1", "0"},
      {"get_lc_b2", "0"},
      {"get_lc_g2", "0"},
      {"get_lc_pos", "0.000000 0.000000 0.000000"},
      {"get_lc_n", "0.000000 0.000000 0.000000"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

TEST_F(contacts, a_callback_removing_the_reported_geom_is_served_after_the_pass) {
  game().add_callback_line(1, "phys: remove_geom 4");
  game().add_callback_line(1, "phys: get_lc_g1");
  game().add_callback_line(1, "phys: get_lc_g2");
  ok("register_on_collision 1");
  drop_box(3, 0, 2.5f);
  step_until_reported();
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[0], "ok");
  EXPECT_TRUE((nested[1] == "4") != (nested[2] == "4")) << nested[1] << " " << nested[2];
  EXPECT_EQ(dSpaceGetNumGeoms(parts().space), 1);  // the body's shape
  EXPECT_EQ(run(nested[1] == "4" ? "get_lc_g1" : "get_lc_g2"), "4");
}

// Pairs with static box 4 (its top at y = 0) after one update, with a callback registered: which
// are collided and recorded. Two geoms without a body never are; a ray or a body always is.
TEST_F(contacts, static_pairs_are_never_collided_and_rays_and_bodies_are) {
  struct Case {
    const char* what;
    std::vector<const char*> commands;
    bool reported;
  };
  const Case cases[] = {
      {"a second static box sunk into it", {"create_geom_box 5 2 2 2"}, false},
      {"a static trimesh through it",
       {"load_trimesh v -1 0 -1\nv 1 0 -1\nv 0 0 1\nv 0 -1 0\nvn 0 1 0\nf 1//1 2//1 3//1\n"
        "f 1//1 2//1 4//1\nf 2//1 3//1 4//1\n",
        "create_geom_trimesh 6 0"},
       false},
      {"the ground through it", {"build_ground 512 512 32"}, false},
      {"the box a removed body left in it",
       {"create_body 7", "set_shape_box 7 1 1 1", "remove_body 7"},
       false},
      {"a ray down through it", {"create_ray 8 0 1 0 0 -1 0 3"}, true},
      {"a body's box sunk into it", {"create_body 9", "set_shape_box 9 1 1 1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init();
    ok("create_geom_box 4 10 1 10");
    ok("set_geom_position 4 0 -0.5 0");
    game().add_callback_line(11, "phys: get_lc_g1");
    ok("register_on_collision 11");
    for (const char* command : c.commands) {
      std::string reply = run(command);
      EXPECT_TRUE(reply == "ok" || reply == "0") << command << " -> " << reply;
    }
    uint64_t before = game().callbacks_run;
    ok("update 0.02");
    EXPECT_EQ(game().callbacks_run > before, c.reported);
    // No contact joint is left over and nothing is broken either way.
    EXPECT_EQ(run("update 0.02"), "ok");
  }
}

}  // namespace
}  // namespace phys

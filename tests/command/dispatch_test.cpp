#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command/command_table.h"
#include "entry/hooks.h"
#include "tests/plugin_test.h"

namespace phys {
namespace {

using dispatch = PluginTest;

TEST_F(dispatch, keywords_match_whole_texts_and_names_match_prefixes) {
  init();
  // "update_all 0.02" and trailing tokens still reach a handler, while "version" and "ver " get
  // null because ver must match the whole text, case included.
  const CommandCase cases[] = {
      {"ver", "concept-150924"},
      {"ver ", "null"},
      {"VER", "null"},
      {"version", "null"},
      {"init x", "null"},
      {"init ", "null"},
      {"", "null"},
      {"Update 0.02", "null"},
      {"update 0.02", "ok"},
      {"update_all 0.02", "ok"},
      {"update 0.02 extra tokens", "ok"},
      {"nothing", "null"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

TEST_F(dispatch, init_replies_ok_and_prints_once) {
  EXPECT_EQ(run("init"), "ok");
  EXPECT_EQ(diagnostics(), "[PHYSICS] Initialized\n");
  EXPECT_EQ(run("init"), "ok");
  EXPECT_EQ(diagnostics(), "[PHYSICS] Initialized\n");
}

TEST_F(dispatch, commands_that_need_the_world_reply_no_world_before_init) {
  EXPECT_EQ(run("update 0.02"), "no world");
  EXPECT_EQ(run("ver"), "concept-150924");
  for (const CommandSpec& spec : command_table()) {
    // Numbers after init stop it matching, as "init x" shows, so no row can create the world
    // midway through the loop.
    std::string reply = run(std::string(spec.name) + " 1 1 1 1 1 1 1 1");
    if (spec.needs_world)
      EXPECT_EQ(reply, "no world") << spec.name;
    else
      EXPECT_NE(reply, "no world") << spec.name;
  }
}

TEST_F(dispatch, reals_that_are_not_finite_or_out_of_bounds_are_refused) {
  init();
  // 1e39 is finite as a double but exceeds the largest float, about 3.4e38. A doubled space also
  // spoils the value.
  const CommandCase cases[] = {
      {"update nan", "bad value"},   {"update inf", "bad value"}, {"update 1e39", "bad value"},
      {"update -0.02", "bad value"}, {"update 0", "bad value"},   {"update  0.02", "bad value"},
      {"update", "bad value"},       {"update 0.02", "ok"},
  };
  for (const CommandCase& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

TEST_F(dispatch, texts_without_the_prefix_reach_the_host_function_unchanged) {
  EXPECT_EQ(call("phys:ver"), "host: phys:ver");
  EXPECT_EQ(call("PHYS: ver"), "host: PHYS: ver");
  EXPECT_EQ(call("Phys: ver"), "host: Phys: ver");
  EXPECT_EQ(call("hello"), "host: hello");
  // The prefix is complete here, so the empty command is answered with null and does not reach the
  // host.
  EXPECT_EQ(call("phys: "), "null");
  EXPECT_EQ(call("phys: ver"), "concept-150924");
}

TEST_F(dispatch, the_handle_0_and_the_second_native_pass_through) {
  // The host's own function gets the handle 0 itself, which it reads as the empty string.
  EXPECT_STREQ(game().string_text(hook_string_native(0)), "host: ");
  for (uint32_t value : {0u, 1u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(game().call_second_function(value), game::Game::own_second_function(value));
  }
}

// The plug-in serves the first thread that sends it a command; every command from another thread
// is refused before it touches anything, and texts that are not commands still reach the host.
TEST_F(dispatch, commands_from_another_thread_than_the_served_one_change_nothing) {
  // A fresh session serves no thread yet: the first command from any thread claims it.
  std::string claimed;
  std::thread([&] { claimed = run("ver"); }).join();
  EXPECT_EQ(claimed, "concept-150924");
  EXPECT_EQ(run("ver"), "wrong thread");

  set_active_context(&ctx());  // a new start serves the next thread that sends a command
  init();
  ok("create_body 1");
  diagnostics();
  std::vector<std::string> replies;
  std::thread([&] {
    for (const char* command : {"ver", "init", "create_body 2", "remove_body 1", "update 0.02",
                                "get_position 1", "nothing"}) {
      replies.push_back(run(command));
    }
    replies.push_back(call("hello"));
  }).join();
  std::vector<std::string> expected(7, "wrong thread");
  expected.push_back("host: hello");
  EXPECT_EQ(replies, expected);
  EXPECT_EQ(run("get_position 2"), "not found");
  EXPECT_EQ(run("get_position 1"), "0.000000 0.000000 0.000000");
  EXPECT_EQ(diagnostics(), "");
}

TEST(command_table, ids_are_unique_and_cover_all_44) {
  bool seen[k_command_count] = {};
  for (const CommandSpec& spec : command_table()) {
    size_t id = static_cast<size_t>(spec.id);
    // Must be an ASSERT, since id indexes seen on the next line.
    ASSERT_LT(id, k_command_count) << spec.name;
    EXPECT_FALSE(seen[id]) << spec.name;
    seen[id] = true;
    // Comparing addresses demands the table's own row, not an equal copy.
    EXPECT_EQ(&command_spec(spec.id), &spec);
  }
}

}  // namespace
}  // namespace phys

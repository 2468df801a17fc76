// The fixture of the body and shape tests: an initialised world, with helpers that make bodies,
// step the world and read three-number replies back as numbers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tests/plugin_test.h"
#include "text/number_text.h"
#include "text/split_text.h"

namespace phys {

class BodyTest : public PluginTest {
 protected:
  void SetUp() override { init(); }

  // Sends the command and checks that it replied "ok".
  // Creates body `id` at (x, y, z).
  void make_body(int id, float x = 0, float y = 0, float z = 0) {
    ok("create_body " + std::to_string(id));
    ok("set_position " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) +
       " " + std::to_string(z));
  }

  void step(int count, std::string_view size = "0.02") {
    for (int i = 0; i < count; ++i) ok("update " + std::string(size));
  }

  // The three numbers of a "%f %f %f" reply.
  static std::array<float, 3> reals(std::string_view reply) {
    std::array<std::string_view, 4> tokens;
    size_t count = split_text(reply, ' ', tokens);
    EXPECT_EQ(count, 3u) << reply;
    return {parse_real(tokens[0]), parse_real(tokens[1]), parse_real(tokens[2])};
  }

  std::array<float, 3> position(int id) { return reals(run("get_position " + std::to_string(id))); }

  dBodyID body(int id) { return parts().bodies.at(id).body; }

  // How often `word` stands in `text` (diagnostic lines, say).
  static size_t count_of(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      ++count;
    }
    return count;
  }
};

}  // namespace phys

/*
 * Checks three ways of cutting text at a delimiter: a callback for each token, an array that takes
 * what fits while the rest is still counted, and an array that ends the cutting once full. A
 * delimiter at the end adds no empty token, while a leading or doubled one does.
 */
#include "text/split_text.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace phys {
namespace {

std::vector<std::string> split(std::string_view text, char delimiter) {
  std::vector<std::string> tokens;
  for_each_token(text, delimiter, [&](std::string_view token) { tokens.emplace_back(token); });
  return tokens;
}

TEST(split_text, cuts_at_every_delimiter_keeping_empty_tokens_between) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"update", {"update"}},
      {"update 0.02", {"update", "0.02"}},
      {"update  0.02", {"update", "", "0.02"}},
      {" a", {"", "a"}},
      {"create_body 7 ", {"create_body", "7"}},
      {"a\tb\r c", {"a\tb\r", "c"}},
      {" ", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text, ' '), c.tokens) << "text: '" << c.text << "'";
}

TEST(split_text, stores_what_fits_and_counts_all) {
  std::array<std::string_view, 2> out;
  // The result may exceed the array's size, so it is no safe bound for reading out.
  EXPECT_EQ(split_text("a b c d", ' ', out), 4u);
  EXPECT_EQ(out[0], "a");
  EXPECT_EQ(out[1], "b");
}

TEST(split_text, front_stops_when_full) {
  std::array<std::string_view, 3> out;
  // The text holds five tokens, the empty one included.
  EXPECT_EQ(split_front("a  b c d", ' ', out), 3u);
  EXPECT_EQ(out[0], "a");
  EXPECT_EQ(out[1], "");
  EXPECT_EQ(out[2], "b");
  EXPECT_EQ(split_front("x ", ' ', out), 1u);
  EXPECT_EQ(split_front("", ' ', out), 0u);
}

}  // namespace
}  // namespace phys

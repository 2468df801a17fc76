#include "text/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace phys {
namespace {

std::string printed(double value) {
  char text[k_real_text_max];
  return std::string(text, print_real(value, text));
}

TEST(number_text, reals_read_like_atof_narrowed_to_float) {
  const char* texts[] = {"0.02",   "  -3.5x", "+7",     ".5",     "5.",      "e5",
                         "abc",    "",        "1e-3",   "0x1p3",  "0x",      "12abc",
                         "1.5e+2", "-0",      "\t\n42", "3.4e38", "0.1e-44", "1e-40",
                         "+-5",    "--5",     "-+5",    "- 5"};
  for (const char* text : texts) {
    EXPECT_EQ(parse_real(text), static_cast<float>(std::atof(text))) << text;
  }
}

TEST(number_text, out_of_range_and_special_reals_read_like_the_c_library) {
  EXPECT_TRUE(std::isinf(parse_real("1e39")));
  EXPECT_TRUE(std::isinf(parse_float("1e39")));
  EXPECT_TRUE(std::isinf(parse_real("-1e400")) && parse_real("-1e400") < 0);
  EXPECT_EQ(parse_real("1e-400"), 0.0f);
  EXPECT_TRUE(std::isnan(parse_real("nan")));
  EXPECT_TRUE(std::isinf(parse_real("Infinity")));
  size_t used = 0;
  EXPECT_EQ(parse_float(" 1.25xyz", &used), 1.25f);
  EXPECT_EQ(used, 5u);
  parse_float("x", &used);
  EXPECT_EQ(used, 0u);
}

// The overflow or underflow of a hexadecimal number depends on its leading zeros too, and the
// exponent ends where strtof's ends.
TEST(number_text, hexadecimal_reals_read_like_strtof) {
  const char* texts[] = {"0x.0000000000000000000000000000000000000000000000000A", "0x1e10ep+-3200",
                         "0x1p-149", "0x1p-150", "0x1p128", "0x1.fffffep127", "0x10p", "0x.8p1",
                         // rounding to nearest, ties to even, also far below the smallest normal
                         "0x1.000001p0", "0x1.000003p0", "0x1.0000010000000000000000001p0",
                         "0x1.fffffffp127", "0x1.8p-150", "0x3p-151", "0x3p-1076", "0x1p-1075"};
  for (const char* text : texts) {
    char* end = nullptr;
    float expected = std::strtof(text, &end);
    size_t used = 0;
    EXPECT_EQ(parse_float(text, &used), expected) << text;
    EXPECT_EQ(used, static_cast<size_t>(end - text)) << text;
    EXPECT_EQ(parse_real(text), static_cast<float>(std::atof(text))) << text;
  }
}

// Subnormals round to nearest too, as C requires of strtof; glibc 2.36's strtof truncates some
// hexadecimal ones (and gives 0 just above half the smallest).
TEST(number_text, hexadecimal_subnormals_round_to_nearest) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"0x1.000001p-150", 0x1p-149f},
      {"-0x1.000001p-150", -0x1p-149f},
      {"0x.00000000000000000000000000000000000001000001p2", 0x1p-149f},
      {"0x1.00000000000000000001p-150", 0x1p-149f},
      {"0x1p-150", 0.0f},
      {"0x.000000000000000000000000000000012268950", 0x1.226898p-128f},
      {"0x1.2268950p-128", 0x1.226898p-128f},
      {"0x1.2268940p-128", 0x1.226890p-128f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_float(c.text), c.value) << c.text;
    EXPECT_EQ(std::signbit(parse_float(c.text)), std::signbit(c.value)) << c.text;
  }
}

TEST(number_text, ints_read_like_atoi_and_saturate) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"7", 7}, {" -12x", -12}, {"+3", 3}, {"abc", 0}, {"", 0},
                               {"2147483647", 2147483647}, {"2147483648", 2147483647},
                               {"-99999999999", -2147483647 - 1}, {"4294967297", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << c.text;
}

TEST(number_text, reals_print_like_printf_f_with_zero_never_negative) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0.000000"},       {-0.0, "0.000000"},      {1.0, "1.000000"},
               {-2.5, "-2.500000"},     {0.0078125, "0.007812"}, {0.0234375, "0.023438"},
               {-1e-7, "-0.000000"},    {1e30, "1000000000000000019884624838656.000000"},
               {9.8f, "9.800000"}};
  for (const auto& c : cases) EXPECT_EQ(printed(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace phys

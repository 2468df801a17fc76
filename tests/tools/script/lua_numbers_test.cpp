// Lua's numbers are written by our printer: the same text as glibc's printf (which is correctly
// rounded) for every conversion Lua lets through, so that tostring and string.format read as
// expected, and the same on both builds because it does not depend on the C library.
#include <cmath>
#include <cstdio>
#include <limits>
#include <lua.h>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(lua_numbers, numbers_print_like_glibc_printf) {
  const char* forms[] = {"%.14g",   "%g",  "%.3f",  "%f",    "%e",     "%.0e",  "%10.2f",
                         "%-12.3e", "%+g", "% .5g", "%#.0f", "%08.3f", "%.17g", "%a",
                         "%.3a",    "%A",  "%G",    "%E",    "%.0f",   "%#.3g"};
  const double values[] = {
      0.0,           -0.0,          1.0,  0.1,   1.0 / 3,  2.5,      0.125,
      1e-5,          123456789.125, 1e21, 1e300, -2.75,    5e-324,   1.7976931348623157e308,
      6.02214076e23, 100.0,         0.5,  1.5,   999999.5, 9.9999995};
  for (const char* form : forms) {
    for (double value : values) {
      if (std::string(form).find_first_of("aA") != std::string::npos &&
          std::fpclassify(value) == FP_SUBNORMAL) {
        continue;  // glibc writes subnormals unnormalised in %a
      }
      char ours[2048], theirs[2048];
      int length = phys_lua_write_number(ours, sizeof ours, form, value);
      std::snprintf(theirs, sizeof theirs, form, value);
      EXPECT_STREQ(ours, theirs) << form << " " << value;
      EXPECT_EQ(length, static_cast<int>(std::string(theirs).size()));
    }
  }
  const double specials[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (const char* form : {"%g", "%5.1f", "%-6e", "%+G"}) {
    for (double value : specials) {
      char ours[64], theirs[64];
      phys_lua_write_number(ours, sizeof ours, form, value);
      std::snprintf(theirs, sizeof theirs, form, value);
      EXPECT_STREQ(ours, theirs) << form << " " << value;
    }
  }
}

// snprintf's contract: the text cut to the buffer, the whole length returned.
TEST(lua_numbers, a_short_buffer_gets_the_front_and_the_whole_length) {
  char out[5];
  EXPECT_EQ(phys_lua_write_number(out, sizeof out, "%.3f", 3.14159), 5);
  EXPECT_STREQ(out, "3.14");
}

TEST(lua_numbers, whole_powers_multiply_and_other_powers_refuse) {
  EXPECT_EQ(phys_lua_power(nullptr, 2, 10), 1024);
  EXPECT_EQ(phys_lua_power(nullptr, 2, -2), 0.25);
  EXPECT_EQ(phys_lua_power(nullptr, -3, 3), -27);
  EXPECT_EQ(phys_lua_power(nullptr, 7, 0), 1);
  EXPECT_EQ(phys_lua_power(nullptr, 2, 0.5), std::sqrt(2.0));
  EXPECT_EQ(phys_lua_power(nullptr, 10, 400), std::numeric_limits<double>::infinity());
  EXPECT_EQ(phys_lua_power(nullptr, 0.5, std::numeric_limits<double>::infinity()), 0);
}

TEST(lua_numbers, numbers_read_like_strtod) {
  const char* texts[] = {"0.1", "  12.5e1  ", "0x1p-2", "1e400", "-0", "7.", ".5", "1e-400", "0x"};
  for (const char* text : texts) {
    char* ours_end;
    char* theirs_end;
    double ours = phys_lua_read_number(text, &ours_end);
    double theirs = std::strtod(text, &theirs_end);
    EXPECT_EQ(ours, theirs) << text;
    EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << text;
    EXPECT_EQ(ours_end - text, theirs_end - text) << text;
  }
}

}  // namespace

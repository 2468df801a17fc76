/*
 * Holds the text readers and printers for reals and integers to the C library's results, character
 * for character. The reading tests compare parse_real with atof narrowed to float, and parse_float
 * with strtof, including how many characters it used. The printing tests compare print_real,
 * print_int and print_uint with snprintf. Where the library's own answer cannot serve as the
 * measure, the expected values are written out. The random tests use fixed seeds, so a failing
 * value comes back on the next run.
 */
#include "text/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace phys {
namespace {

// The length print_real returns bounds the string, so text needs no terminator.
std::string printed(double value) {
  char text[k_real_text_max];
  return std::string(text, print_real(value, text));
}

TEST(number_text, reals_read_like_atof_narrowed_to_float) {
  // Text without a leading number reads as 0, as "e5", "+-5" and "- 5" do, and trailing text is
  // ignored, so "12abc" gives 12. Of "0x" only the zero counts, while "0x1p3" gives 8.
  const char* texts[] = {"0.02",    "  -3.5x", "+7",  ".5",    "5.",     "e5", "abc",    "",
                         "1e-3",    "0x1p3",   "0x",  "12abc", "1.5e+2", "-0", "\t\n42", "3.4e38",
                         "0.1e-44", "1e-40",   "+-5", "--5",   "-+5",    "- 5"};
  for (const char* text : texts) {
    EXPECT_EQ(parse_real(text), static_cast<float>(std::atof(text))) << text;
  }
}

TEST(number_text, out_of_range_and_special_reals_read_like_the_c_library) {
  // 1e39 still fits a double but is above the largest float, about 3.4e38, so here the infinity
  // comes from the narrowing; -1e400 is already beyond a double.
  EXPECT_TRUE(std::isinf(parse_real("1e39")));
  EXPECT_TRUE(std::isinf(parse_float("1e39")));
  EXPECT_TRUE(std::isinf(parse_real("-1e400")) && parse_real("-1e400") < 0);
  EXPECT_EQ(parse_real("1e-400"), 0.0f);
  EXPECT_TRUE(std::isnan(parse_real("nan")));
  EXPECT_TRUE(std::isinf(parse_real("Infinity")));
  size_t used = 0;
  EXPECT_EQ(parse_float(" 1.25xyz", &used), 1.25f);
  // The count includes the leading blank: one blank and the four characters of "1.25" make 5. Text
  // without a number must set the count to 0, overwriting that 5.
  EXPECT_EQ(used, 5u);
  parse_float("x", &used);
  EXPECT_EQ(used, 0u);
}

// The overflow or underflow of a hexadecimal number depends on its leading zeros too, and the
// exponent ends where strtof's ends.
TEST(number_text, hexadecimal_reals_read_like_strtof) {
  // The second text ends before its p, because "+-" starts no valid exponent: the e's are
  // hexadecimal digits and 7 characters are used. "0x10p" likewise gives 16 from 4 characters.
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
    // parse_real rounds twice, first to double and then to float, so it can differ from
    // parse_float. The text 0x1.000001 with one far lower bit set becomes exactly 1 + 2^-24 as a
    // double, a tie that narrows to 1, while strtof rounds it once, up to 1 + 2^-23.
    EXPECT_EQ(parse_real(text), static_cast<float>(std::atof(text))) << text;
  }
}

// Subnormals round to nearest too, as C requires of strtof; glibc 2.36's strtof truncates some
// hexadecimal ones (and gives 0 just above half the smallest).
TEST(number_text, hexadecimal_subnormals_round_to_nearest) {
  // At exponent -128 a float keeps 21 bits after the point, so the sixth hexadecimal digit keeps
  // only its top bit. In 0x1.226895 the dropped bits are 101, above half, and the digit becomes 8;
  // in 0x1.226894 they are 100, a tie, which goes to the even 0. In the same way 2^-150, half the
  // smallest float, gives 0, and anything above it gives 2^-149.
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

// The expected values are written out because atoi is undefined on overflow. 4294967297 is the
// case that tells saturating from wrapping, which would give 1. The smallest value is spelled as a
// difference since 2147483648 does not fit an int.
TEST(number_text, ints_read_like_atoi_and_saturate) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"7", 7},
               {" -12x", -12},
               {"+3", 3},
               {"abc", 0},
               {"", 0},
               {"2147483647", 2147483647},
               {"2147483648", 2147483647},
               {"-99999999999", -2147483647 - 1},
               {"4294967297", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.value) << c.text;
}

// Plain decimals take a short way when their digits fit 24 bits with at most 10 decimals; at and
// beyond those bounds, and with an exponent or a hexadecimal prefix, the general reader reads
// them. Both must give strtof's value and length.
TEST(number_text, decimals_read_like_strtof_on_both_sides_of_the_short_way) {
  // 16777216 is 2^24, and 16777217 is the first whole number a float cannot hold. 0.1234567891 has
  // ten decimals and 0.12345678912 has eleven. In "5e" the e has no digits after it, so only the 5
  // is used.
  const char* cases[] = {"16777216",     "16777217",       "1677721.6",
                         "167772.17",    "0.1234567891",   "0.12345678912",
                         "-250.0000",    "-0.0000",        "5.",
                         ".5",           "5.e3",           "5e",
                         "0x10",         "0.0000000001",   "00000000000001.5",
                         "3.4028235e38", "1.17549435e-38", "9999999.5",
                         "0.33333334",   "7.0000005"};
  for (const char* text : cases) {
    char* end = nullptr;
    float expected = std::strtof(text, &end);
    size_t used = 0;
    float value = parse_float(text, &used);
    EXPECT_EQ(value, expected) << text;
    // 0 and -0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    EXPECT_EQ(used, static_cast<size_t>(end - text)) << text;
  }
  std::mt19937 random(18);
  char text[32];
  for (int i = 0; i < 200000; ++i) {
    // Values up to 2^25 - 1 and 0 to 11 decimals fall on both sides of the two bounds.
    uint32_t m = random() % (1u << 25);
    int decimals = static_cast<int>(random() % 12);
    std::snprintf(text, sizeof text, "%u", m);
    std::string digits = text;
    // Zeros are put in front until a digit is left before the point: 5 with 3 decimals becomes
    // "0005" and then "0.005".
    if (decimals > 0) {
      while (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, "0");
      digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    }
    EXPECT_EQ(parse_float(digits), std::strtof(digits.c_str(), nullptr)) << digits;
  }
}

TEST(number_text, reals_print_like_printf_f_with_the_sign_of_zero) {
  // 0.0078125 and 0.0234375 are exact ties at the sixth decimal and go to the even digit, down to
  // 2 and up to 8. A value that rounds to zero keeps its minus sign.
  const struct {
    double value;
    const char* text;
  } cases[] = {{0.0, "0.000000"},       {-0.0, "-0.000000"},
               {1.0, "1.000000"},       {-2.5, "-2.500000"},
               {0.0078125, "0.007812"}, {0.0234375, "0.023438"},
               {-1e-7, "-0.000000"},    {1e30, "1000000000000000019884624838656.000000"},
               {9.8f, "9.800000"}};
  for (const auto& c : cases) EXPECT_EQ(printed(c.value), c.text) << c.value;
}

float float_from_bits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Counts the floats whose print_real differs from the C library's "%f", and keeps the first few
// for the message.
struct PrintComparison {
  size_t mismatches = 0;
  std::string first;

  void check(float value) {
    // One character more than the longest text, for the terminator that check adds itself.
    char ours[k_real_text_max + 1], theirs[k_real_text_max + 1];
    ours[print_real(value, ours)] = '\0';
    std::snprintf(theirs, sizeof theirs, "%f", static_cast<double>(value));
    if (std::strcmp(ours, theirs) == 0) return;
    // Every mismatch is counted but only five are described, so a broken printer does not flood
    // the message.
    if (++mismatches <= 5) first += std::string(ours) + " != " + theirs + "\n";
  }
};

// The floats at which printing could go wrong: ties at the seventh decimal (odd multiples of 2^-7)
// and their neighbours, the bounds between the printer's ways (2^24, 2^32, 2^64, 2^96), the
// largest finite floats, the smallest normals and the denormals.
std::vector<float> boundary_floats() {
  std::vector<float> values = {std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min(),
                               0.0f,
                               0.5e-6f,
                               1.5e-6f,
                               0.9999995f,
                               999999.9f,
                               9999999.0f};
  for (int power : {24, 32, 53, 63, 64, 96, 127}) values.push_back(std::ldexp(1.0f, power));
  // The 256 largest finite patterns; the next one, 0x7f800000, is infinity.
  for (uint32_t bits = 0x7f7fff00u; bits <= 0x7f7fffffu; ++bits) {
    values.push_back(float_from_bits(bits));
  }
  for (uint32_t bits = 1; bits < 4096; ++bits) values.push_back(float_from_bits(bits));
  values.push_back(float_from_bits(0x007fffffu));
  // The step is even, so odd stays odd. It is 2 below 4096 and grows with odd, for example to 8 at
  // 12289, which thins out the larger values. All stay below 2^24 and are therefore exact as
  // floats.
  for (uint32_t odd = 1; odd < (1u << 24); odd += 2 + 2 * (odd / 4096)) {
    values.push_back(std::ldexp(static_cast<float>(odd), -7));
  }
  for (uint32_t odd = 1; odd < 1000; odd += 2) {
    for (int power = -8; power > -30; --power) {
      values.push_back(std::ldexp(static_cast<float>(odd), power));
    }
  }
  // The count is taken before the loop because the loop appends to the same vector; the second
  // count then takes in the neighbours too, so they get negative twins.
  size_t count = values.size();
  for (size_t i = 0; i < count; ++i) {
    values.push_back(std::nextafter(values[i], 0.0f));
    values.push_back(std::nextafter(values[i], INFINITY));
  }
  count = values.size();
  for (size_t i = 0; i < count; ++i) values.push_back(-values[i]);
  return values;
}

TEST(number_text, boundary_reals_print_like_printf_f) {
  PrintComparison comparison;
  for (float value : boundary_floats()) {
    // The upper neighbour of the largest float is infinity, which is left out here.
    if (std::isfinite(value)) comparison.check(value);
  }
  EXPECT_EQ(comparison.mismatches, 0u) << comparison.first;
}

// Ten million floats, the same number for every exponent (denormals included) with random
// significands and signs; tools/print_check runs all 2^32 bit patterns on demand.
TEST(number_text, reals_of_every_exponent_print_like_printf_f) {
  // This is 39216, or 10000080 floats over the 255 exponents. Exponent 255 is left out because it
  // holds the infinities and NaNs.
  constexpr uint32_t k_per_exponent = 10000000 / 255 + 1;
  std::mt19937 random(16);
  PrintComparison comparison;
  for (uint32_t exponent = 0; exponent < 255; ++exponent) {
    for (uint32_t i = 0; i < k_per_exponent; ++i) {
      uint32_t bits = random();
      // The mask keeps the random sign and the 23 significand bits and clears the exponent field
      // for the chosen one.
      comparison.check(float_from_bits((bits & 0x807fffffu) | (exponent << 23)));
    }
  }
  EXPECT_EQ(comparison.mismatches, 0u) << comparison.first;
}

TEST(number_text, ints_print_like_printf_d_and_u) {
  std::vector<uint32_t> values = {0, 1, 9, 10, 99, 100, 0x7fffffffu, 0x80000000u, 0xffffffffu};
  for (uint32_t power = 1; power <= 1000000000u; power *= 10) {
    for (uint32_t near : {power - 1, power, power + 1}) values.push_back(near);
    if (power > 0xffffffffu / 10) break;
  }
  std::mt19937 random(17);
  // The random shift spreads the values over all lengths; unshifted ones would nearly all have
  // nine or ten digits.
  for (int i = 0; i < 100000; ++i) values.push_back(random() >> (random() % 32));
  for (uint32_t value : values) {
    // The wrapped negation covers the negative integers: 1 becomes 4294967295, which print_int
    // must write as -1.
    for (uint32_t v : {value, 0u - value}) {
      // Twelve characters hold the longest text, "-2147483648", and its terminator.
      char ours[12], theirs[12];
      ours[print_uint(v, ours)] = '\0';
      std::snprintf(theirs, sizeof theirs, "%u", v);
      ASSERT_STREQ(ours, theirs);
      ours[print_int(static_cast<int32_t>(v), ours)] = '\0';
      std::snprintf(theirs, sizeof theirs, "%d", static_cast<int32_t>(v));
      ASSERT_STREQ(ours, theirs);
    }
  }
}

}  // namespace
}  // namespace phys

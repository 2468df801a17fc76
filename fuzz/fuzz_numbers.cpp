// The argument readers and the number printer against the C library on the C locale (this program
// never calls setlocale). parse_int, parse_real and parse_float must read exactly what atoi (with
// saturation where atoi leaves the value undefined), atof narrowed to float and strtof (rounded
// correctly where glibc's is not) read, and consume what strtof consumes; print_real must print
// what "%f" prints, except that a zero of either sign prints as 0.000000.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "text/number_text.h"

namespace {

void check(bool holds, const char* what, const std::string& text) {
  if (holds) return;
  std::fprintf(stderr, "mismatch in %s for \"%s\"\n", what, text.c_str());
  __builtin_trap();
}

// Equal bit for bit, or both not a number (the payload is not part of the value).
template <typename T>
bool same_value(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// atoi's value where it defines one, and the 32-bit limit on the side of the overflow elsewhere.
int32_t reference_int(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// strtof, rounded correctly where glibc 2.36 is not: it truncates some hexadecimal texts whose
// value is a subnormal float (or just above half the smallest one, which it returns as 0). Such a
// text is read as a double (a normal one there, so rounded once) and narrowed; when the double is
// a midpoint between two floats, the directed roundings tell on which side of it the text lies.
float reference_float(const char* text, char** end) {
  float value = std::strtof(text, end);
  const char* number = text + std::strspn(text, " \t\n\v\f\r");
  number += *number == '+' || *number == '-';
  bool hex = number[0] == '0' && (number[1] | 0x20) == 'x';
  if (!hex || !(std::fabs(value) <= FLT_MIN)) return value;
  double nearest = std::strtod(text, nullptr);
  double units = std::fabs(nearest) * 0x1p150;  // halves of the smallest subnormal, exactly
  bool midpoint = units == std::floor(units) && std::fmod(units, 2.0) == 1.0;
  if (!midpoint) return static_cast<float>(nearest);
  std::fesetround(FE_UPWARD);
  double up = std::strtod(text, nullptr);
  std::fesetround(FE_DOWNWARD);
  double down = std::strtod(text, nullptr);
  std::fesetround(FE_TONEAREST);
  if (up == down) return static_cast<float>(nearest);  // exactly the midpoint: ties to even
  bool farther_from_zero = nearest > 0 ? down == nearest : up == nearest;
  double side = std::fabs(nearest) + (farther_from_zero ? 0x1p-150 : -0x1p-150);
  return std::copysign(static_cast<float>(side), static_cast<float>(nearest));
}

void check_readers(std::string_view input) {
  // The C library stops at the first NUL; the readers see the whole view and must stop there too.
  std::string text(input.data(), strnlen(input.data(), input.size()));
  check(phys::parse_int(input) == reference_int(text.c_str()), "parse_int", text);
  check(same_value(phys::parse_real(input), static_cast<float>(std::atof(text.c_str()))),
        "parse_real", text);
  size_t consumed = 0;
  float value = phys::parse_float(input, &consumed);
  char* end = nullptr;
  float expected = reference_float(text.c_str(), &end);
  check(same_value(value, expected), "parse_float", text);
  check(consumed == static_cast<size_t>(end - text.c_str()), "parse_float consumed", text);
}

void check_print(double value) {
  char ours[phys::k_real_text_max + 1];
  size_t length = phys::print_real(value, ours);
  if (length > phys::k_real_text_max) __builtin_trap();
  ours[length] = '\0';
  char theirs[400];
  std::snprintf(theirs, sizeof theirs, "%f", value);
  check(std::strcmp(ours, theirs) == 0, "print_real", theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_readers(input);
  // The first bytes as a float (what replies print, widened) and as a double.
  if (size >= sizeof(float)) {
    float f;
    std::memcpy(&f, data, sizeof f);
    check_print(f);
  }
  if (size >= sizeof(double)) {
    double d;
    std::memcpy(&d, data, sizeof d);
    check_print(d);
  }
  // What the readers take from the text must print the same way too.
  check_print(phys::parse_real(input));
  return 0;
}

#include "text/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace phys {
namespace {

constexpr double k_two_to_24 = 16777216.0;

constexpr char k_digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes exactly `count` decimal digits of value (value < 10^count), leading zeros included.
void write_digits(uint32_t value, int count, char* out) {
  char* p = out + count;
  while (p - out >= 2) {
    p -= 2;
    std::memcpy(p, k_digit_pairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (p > out) *--p = static_cast<char>('0' + value);
}

int decimal_length(uint32_t value) {
  int length = 1;
  for (uint32_t bound = 10; length < 10 && value >= bound; bound *= 10) ++length;
  return length;
}

// Writes the decimal digits of value without leading zeros; returns the end.
char* write_decimal(uint32_t value, char* out) {
  int length = decimal_length(value);
  write_digits(value, length, out);
  return out + length;
}

// Writes the digits of a whole float of at least 2^24 (at most 39 digits): its 24-bit significand
// shifted into four 32-bit words, divided by 10^9 word by word for nine digits at a time.
char* write_whole_float(float value, char* out) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint32_t significand = (bits & 0x7fffffu) | 0x800000u;
  int shift = static_cast<int>((bits >> 23) & 0xffu) - 150;  // >= 1 from 2^24 on
  uint32_t words[4] = {0, 0, 0, 0};                          // least significant first
  uint64_t placed = static_cast<uint64_t>(significand) << (shift % 32);
  words[shift / 32] = static_cast<uint32_t>(placed);
  if (shift / 32 + 1 < 4) words[shift / 32 + 1] = static_cast<uint32_t>(placed >> 32);
  uint32_t groups[5];  // nine digits each, least significant first
  int group_count = 0;
  for (int top = 3; top >= 0;) {
    uint64_t remainder = 0;
    for (int i = top; i >= 0; --i) {
      uint64_t current = (remainder << 32) | words[i];
      words[i] = static_cast<uint32_t>(current / 1000000000u);
      remainder = current % 1000000000u;
    }
    groups[group_count++] = static_cast<uint32_t>(remainder);
    while (top >= 0 && words[top] == 0) --top;
  }
  char* p = write_decimal(groups[group_count - 1], out);
  for (int i = group_count - 2; i >= 0; --i, p += 9) write_digits(groups[i], 9, p);
  return p;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Moves *i past leading white space and one sign, as atoi and atof read them; true for '-'.
bool skip_space_and_sign(std::string_view text, size_t* i) {
  *i = 0;
  while (*i < text.size() && is_space(text[*i])) ++*i;
  if (*i < text.size() && (text[*i] == '+' || text[*i] == '-')) return text[(*i)++] == '-';
  return false;
}

// Whether a number that from_chars found out of range is too large (true) or too small: the
// position of its first significant digit and its exponent decide (decimal digits and a power of
// ten; for hexadecimal, digits of four bits each and a power of two).
bool number_overflows(std::string_view number, bool hex) {
  long long magnitude = 0;
  bool seen_point = false, seen_digit = false;
  const long long digit_weight = hex ? 4 : 1;
  size_t i = 0;
  for (; i < number.size(); ++i) {
    char c = number[i];
    if (c == '.') {
      seen_point = true;
    } else if (hex ? is_hex_digit(c) : is_digit(c)) {
      if (!seen_digit && c != '0') seen_digit = true;
      if (seen_digit && !seen_point) magnitude += digit_weight;
      if (!seen_digit && seen_point) magnitude -= digit_weight;
    } else {
      break;
    }
  }
  char exponent_mark = hex ? 'p' : 'e';
  if (i < number.size() && (number[i] | 0x20) == exponent_mark) {
    int32_t exponent = 0;
    std::string_view rest = number.substr(i + 1);
    bool negative = !rest.empty() && rest[0] == '-';
    size_t j = (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) ? 1 : 0;
    for (; j < rest.size() && is_digit(rest[j]); ++j) {
      if (exponent < 100000000) exponent = exponent * 10 + (rest[j] - '0');
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The length of the hexadecimal float at the front of the text (after "0x"): digits, an optional
// point and digits, and an exponent "p" with an optional sign only when digits follow it.
size_t hex_number_length(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_hex_digit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_hex_digit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] | 0x20) == 'p') {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Parses an unsigned number at the front of `text` (no white space, no sign) as T. Returns the
// characters read, 0 when there is no number.
template <typename T>
size_t parse_unsigned(std::string_view text, T* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  *value = 0;
  // from_chars takes a '-' of its own; after the caller's sign a second one is no number.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) return 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Hexadecimal float: "0x" must be followed by a hex digit (or a point and one), else only the
    // leading "0" is a number.
    bool has_digits =
        text.size() > 2 &&
        (is_hex_digit(text[2]) || (text[2] == '.' && text.size() > 3 && is_hex_digit(text[3])));
    if (has_digits) {
      // libstdc++ reads "p+-3" as an exponent; only the number strtod would read is handed on.
      auto result = std::from_chars(first + 2, first + 2 + hex_number_length(text.substr(2)),
                                    *value, std::chars_format::hex);
      if (result.ec == std::errc::result_out_of_range) {
        std::string_view number(first + 2, static_cast<size_t>(result.ptr - first - 2));
        *value = number_overflows(number, true) ? std::numeric_limits<T>::infinity() : T(0);
      }
      return static_cast<size_t>(result.ptr - first);
    }
    return 1;
  }
  auto result = std::from_chars(first, last, *value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) {
    // from_chars insists on digits before an exponent; atof also reads "5." and ".5", which it
    // does accept, so only text without any number gets here.
    return 0;
  }
  if (result.ec == std::errc::result_out_of_range) {
    std::string_view number(first, static_cast<size_t>(result.ptr - first));
    *value = number_overflows(number, false) ? std::numeric_limits<T>::infinity() : T(0);
  }
  return static_cast<size_t>(result.ptr - first);
}

// Reads a plain decimal (digits, a point and digits, no exponent) whose digits form an integer
// m <= 2^24 with at most 10 of them after the point, as float(m) / 10^k: both are exact floats,
// so the one rounding of the division is the correctly rounded value that strtof gives. Returns
// the characters read, or 0 when the text needs the general reader.
size_t parse_short_decimal(std::string_view text, float* value) {
  static constexpr float k_powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  constexpr uint32_t k_exact_limit = 1u << 24;
  size_t i = 0, digits = 0, decimals = 0;
  uint32_t m = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++digits) {
    if (m > k_exact_limit / 10) return 0;
    m = m * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++digits, ++decimals) {
      if (m > k_exact_limit / 10 || decimals == 10) return 0;
      m = m * 10 + static_cast<uint32_t>(text[i] - '0');
    }
  }
  if (digits == 0 || m > k_exact_limit) return 0;
  // An exponent or a hexadecimal prefix follows: the general reader decides.
  if (i < text.size() && ((text[i] | 0x20) == 'e' || (text[i] | 0x20) == 'x')) return 0;
  *value = static_cast<float>(m) / k_powers[decimals];
  return i;
}

template <typename T>
T parse_signed_real(std::string_view text, size_t* consumed) {
  size_t i = 0;
  bool negative = skip_space_and_sign(text, &i);
  T value = 0;
  size_t used = 0;
  if constexpr (std::is_same_v<T, float>) used = parse_short_decimal(text.substr(i), &value);
  if (used == 0) used = parse_unsigned(text.substr(i), &value);
  if (used == 0) {
    if (consumed) *consumed = 0;
    return T(0);
  }
  if (consumed) *consumed = i + used;
  return negative ? -value : value;
}

}  // namespace

int32_t parse_int(std::string_view text) {
  size_t i = 0;
  bool negative = skip_space_and_sign(text, &i);
  int64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(1) << 32) value = int64_t(1) << 32;  // saturated, keep reading digits
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

float parse_real(std::string_view text) {
  return static_cast<float>(parse_signed_real<double>(text, nullptr));
}

float parse_float(std::string_view text, size_t* consumed) {
  return parse_signed_real<float>(text, consumed);
}

double parse_double(std::string_view text, size_t* consumed) {
  return parse_signed_real<double>(text, consumed);
}

size_t print_real(double value, char* out) {
  char* p = out;
  double magnitude = std::fabs(value);
  const bool is_float = static_cast<double>(static_cast<float>(value)) == value;  // false for NaN
  if (is_float && magnitude < k_two_to_24) {
    // A float's fractional part (24 significant bits at most) times 10^6 (14 bits) is exact in a
    // double, so its rounding to six decimals is decided exactly here: to nearest, a tie to even
    // (10^6 is even, so the parity of the millionths is that of the whole count), as printf does.
    // 32-bit integers only, so that the 32-bit build converts with SSE2 and divides nothing.
    int32_t whole = static_cast<int32_t>(magnitude);
    double scaled = (magnitude - whole) * 1e6;
    int32_t micro = static_cast<int32_t>(scaled);
    double fraction = scaled - micro;
    if (fraction > 0.5 || (fraction == 0.5 && (micro & 1))) ++micro;
    if (micro == 1000000) {
      micro = 0;
      ++whole;
    }
    if (std::signbit(value)) *p++ = '-';  // -0 too, as printf gives it
    p = write_decimal(static_cast<uint32_t>(whole), p);
    *p++ = '.';
    write_digits(static_cast<uint32_t>(micro), 6, p);
    return static_cast<size_t>(p + 6 - out);
  }
  if (is_float && magnitude <= std::numeric_limits<float>::max()) {
    // From 2^24 on a float is a whole number; it is printed digit for digit.
    if (std::signbit(value)) *p++ = '-';  // -0 too, as printf gives it
    p = write_whole_float(static_cast<float>(magnitude), p);
    std::memcpy(p, ".000000", 7);
    return static_cast<size_t>(p + 7 - out);
  }
  // Reals that are no float, and infinities and NaNs.
  auto result = std::to_chars(out, out + k_real_text_max, value, std::chars_format::fixed, 6);
  return static_cast<size_t>(result.ptr - out);
}

size_t print_int(int32_t value, char* out) {
  char* p = out;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  return static_cast<size_t>(write_decimal(magnitude, p) - out);
}

size_t print_uint(uint32_t value, char* out) {
  return static_cast<size_t>(write_decimal(value, out) - out);
}

size_t print_hex64(uint64_t value, char* out) {
  constexpr char k_digits[] = "0123456789abcdef";
  for (size_t i = k_hex64_text_size; i-- > 0; value >>= 4) out[i] = k_digits[value & 0xF];
  return k_hex64_text_size;
}

}  // namespace phys

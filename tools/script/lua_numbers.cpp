// How Lua reads and writes numbers and raises them to powers in this program: the same bytes and
// bits on every platform, instead of the C library's strtod, snprintf and pow (the patch of
// patches/lua routes Lua's calls here).
#include <charconv>
#include <cmath>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include <string>

#include "text/number_text.h"

namespace {

// The parts of a printf conversion "%[flags][width][.precision]C" that Lua lets through.
struct Conversion {
  bool left = false, plus = false, space = false, alternate = false, zeros = false;
  int width = 0;
  int precision = -1;
  char letter = 'g';
};

Conversion read_conversion(const char* form) {
  Conversion c;
  const char* p = form;
  if (*p == '%') ++p;
  for (;; ++p) {
    if (*p == '-')
      c.left = true;
    else if (*p == '+')
      c.plus = true;
    else if (*p == ' ')
      c.space = true;
    else if (*p == '#')
      c.alternate = true;
    else if (*p == '0')
      c.zeros = true;
    else
      break;
  }
  while (*p >= '0' && *p <= '9') c.width = c.width * 10 + (*p++ - '0');
  if (*p == '.') {
    c.precision = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p) c.precision = c.precision * 10 + (*p - '0');
  }
  if (*p) c.letter = *p;
  return c;
}

// The digits of |value| (no sign) for conversion c, as std::to_chars writes them (the same code
// in both builds' C++ library, exact and correctly rounded), in printf's forms.
std::string magnitude_text(double value, const Conversion& c) {
  char buffer[1100];
  char* end = buffer + sizeof buffer;
  char lower = static_cast<char>(c.letter | 0x20);
  std::to_chars_result r{};
  if (std::isinf(value)) return "inf";
  if (std::isnan(value)) return "nan";
  int precision = c.precision;
  if (lower == 'f') {
    r = std::to_chars(buffer, end, value, std::chars_format::fixed, precision < 0 ? 6 : precision);
  } else if (lower == 'e') {
    r = std::to_chars(buffer, end, value, std::chars_format::scientific,
                      precision < 0 ? 6 : precision);
  } else if (lower == 'a') {
    r = precision < 0 ? std::to_chars(buffer, end, value, std::chars_format::hex)
                      : std::to_chars(buffer, end, value, std::chars_format::hex, precision);
  } else {
    if (precision < 0) precision = 6;
    if (precision == 0) precision = 1;
    if (!c.alternate) {
      r = std::to_chars(buffer, end, value, std::chars_format::general, precision);
    } else {
      // %#g keeps its trailing zeros: fixed or scientific as %g chooses, with all the digits.
      char probe[64];
      auto e = std::to_chars(probe, probe + sizeof probe, value, std::chars_format::scientific,
                             precision - 1);
      std::string s(probe, e.ptr);
      int exponent = std::atoi(s.c_str() + s.find('e') + 1);
      if (exponent >= -4 && exponent < precision) {
        r = std::to_chars(buffer, end, value, std::chars_format::fixed, precision - 1 - exponent);
      } else {
        r = std::to_chars(buffer, end, value, std::chars_format::scientific, precision - 1);
      }
    }
  }
  std::string text(buffer, r.ptr);
  if (lower == 'a') text = "0x" + text;
  if (c.alternate && text.find('.') == std::string::npos) {
    // "#": a point even without digits after it.
    size_t at = text.find_first_of("ep");
    text.insert(at == std::string::npos ? text.size() : at, ".");
  }
  return text;
}

// snprintf's contract: writes at most size - 1 characters and a NUL, returns the whole length.
int write_out(char* out, size_t size, const std::string& text) {
  if (size > 0) {
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace

double phys_lua_read_number(const char* text, char** end) {
  size_t used = 0;
  double value = phys::parse_double(std::string_view(text, std::strlen(text)), &used);
  if (end) *end = const_cast<char*>(text) + used;
  return value;
}

int phys_lua_write_number(char* out, size_t size, const char* form, double value) {
  Conversion c = read_conversion(form);
  bool negative = std::signbit(value);
  std::string digits = magnitude_text(std::fabs(value), c);
  if (c.letter >= 'A' && c.letter <= 'Z') {
    for (char& ch : digits) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
  }
  std::string sign = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
  size_t length = sign.size() + digits.size();
  std::string text;
  if (static_cast<size_t>(c.width) <= length) {
    text = sign + digits;
  } else if (c.left) {
    text = sign + digits + std::string(c.width - length, ' ');
  } else if (c.zeros && std::isfinite(value)) {
    // Zeros go after the sign and a hexadecimal prefix.
    size_t prefix = (c.letter | 0x20) == 'a' ? 2 : 0;
    text = sign + digits.substr(0, prefix) + std::string(c.width - length, '0') +
           digits.substr(prefix);
  } else {
    text = std::string(c.width - length, ' ') + sign + digits;
  }
  return write_out(out, size, text);
}

// Tables, functions and threads print without their address, which changes from run to run.
int phys_lua_write_pointer(char* out, size_t size, const void* pointer) {
  return write_out(out, size, pointer ? "object" : "null");
}

// base ^ exponent for a whole exponent, by repeated squaring (the same roundings on every
// platform), and the square root for 0.5; any other exponent is an error, since the C libraries'
// pow differs.
double phys_lua_power(lua_State* L, double base, double exponent) {
  if (exponent == 0.5) return std::sqrt(base);
  if (std::isnan(exponent) || exponent != std::floor(exponent)) {
    luaL_error(L,
               "x ^ y needs a whole y (or 0.5): powers with a fraction differ between platforms");
  }
  if (std::isinf(exponent)) {
    double m = std::fabs(base);
    if (m == 1) return 1;
    return (m > 1) == (exponent > 0) ? HUGE_VAL : 0.0;
  }
  double count = std::fabs(exponent);
  double result = 1, square = base;
  while (count > 0) {
    double half = std::floor(count / 2);
    if (count != half * 2) result *= square;
    count = half;
    if (count > 0) square *= square;
  }
  return exponent < 0 ? 1 / result : result;
}

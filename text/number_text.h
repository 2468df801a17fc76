// Reading and printing numbers the way the C library does on the C locale, but with the same bytes
// on every platform and without depending on the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace phys {

// atoi: leading white space, an optional sign, the longest run of decimal digits; 0 when there is
// none. Values outside the 32-bit range saturate.
int32_t parse_int(std::string_view text);

// atof narrowed to float: leading white space, optional sign, the longest decimal, hexadecimal,
// "inf"/"infinity" or "nan" prefix, read as double and then narrowed; 0 when there is no number.
float parse_real(std::string_view text);

// strtof: like parse_real, but rounded to float in one step. `consumed` receives the number of
// characters read (0 when no number was found).
float parse_float(std::string_view text, size_t* consumed = nullptr);

// strtod: like parse_float, but read as a double. `consumed` receives the number of characters
// read (0 when no number was found).
double parse_double(std::string_view text, size_t* consumed = nullptr);

// Prints "%f" of a value: six digits after the point; an exact zero prints as 0.000000 whatever its
// sign. Returns the number of characters written (at most k_real_text_max).
constexpr size_t k_real_text_max = 320;
size_t print_real(double value, char* out);

// Prints "%d" / "%u". Return the number of characters written (at most 11).
size_t print_int(int32_t value, char* out);
size_t print_uint(uint32_t value, char* out);

// Prints the value as 16 lower-case hex digits, leading zeros included. Returns 16.
constexpr size_t k_hex64_text_size = 16;
size_t print_hex64(uint64_t value, char* out);

}  // namespace phys

// A small printf for the system's fixed formats: %f, %d, %u, %s and %%, with the numbers printed by
// number_text so that every platform writes the same bytes. Output is always bounded and
// terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

// Lets the compiler check a printf-style function's arguments against its format.
#if defined(__GNUC__) || defined(__clang__)
#define PHYS_PRINTF_FORMAT(format_index, first_arg) \
  __attribute__((format(printf, format_index, first_arg)))
#else
#define PHYS_PRINTF_FORMAT(format_index, first_arg)
#endif

namespace phys {

// Formats into out (capacity bytes, NUL included); returns the length written, cut to fit.
size_t format_text(char* out, size_t capacity, const char* format, ...) PHYS_PRINTF_FORMAT(3, 4);
size_t format_text_v(char* out, size_t capacity, const char* format, va_list args);

}  // namespace phys

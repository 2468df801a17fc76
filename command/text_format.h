// A small printf for the system's fixed formats: %f, %d, %u, %s and %%, with the numbers printed by
// number_text so that every platform writes the same bytes. Output is always bounded and terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace phys {

// Formats into out (capacity bytes, NUL included); returns the length written, cut to fit.
size_t format_text(char* out, size_t capacity, const char* format, ...);
size_t format_text_v(char* out, size_t capacity, const char* format, va_list args);

}  // namespace phys

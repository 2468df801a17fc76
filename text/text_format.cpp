/*
 * Expands a small set of printf conversions into a fixed buffer. The format loop turns each number
 * into text in a local array and hands it to BoundedWriter, which cuts what does not fit. The
 * terminator is written once, after the loop.
 */
#include "text/text_format.h"

#include <cstdint>
#include <cstring>

#include "text/number_text.h"

namespace phys {
namespace {

// Appends bytes to a bounded buffer, silently dropping what does not fit.
struct BoundedWriter {
  char* out;
  size_t capacity;
  size_t length = 0;

  void put(const char* text, size_t count) {
    // One byte stays free for the terminator, so capacity must be at least 1: capacity 8 and
    // length 5 leave room for 2.
    size_t room = capacity - 1 - length;
    if (count > room) count = room;
    std::memcpy(out + length, text, count);
    length += count;
  }
};

}  // namespace

size_t format_text_v(char* out, size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return 0;
  BoundedWriter writer{out, capacity};
  char number[k_real_text_max];
  for (const char* p = format; *p; ++p) {
    // A '%' that ends the format prints as itself; consuming it would step p past the terminator.
    if (*p != '%' || p[1] == '\0') {
      writer.put(p, 1);
      continue;
    }
    ++p;
    switch (*p) {
      case 'f': writer.put(number, print_real(va_arg(args, double), number)); break;
      case 'd': writer.put(number, print_int(va_arg(args, int32_t), number)); break;
      case 'u': writer.put(number, print_uint(va_arg(args, uint32_t), number)); break;
      case 's': {
        const char* text = va_arg(args, const char*);
        writer.put(text, std::strlen(text));
        break;
      }
      default: writer.put(p, 1); break;  // "%%" and anything unknown print the character
    }
  }
  out[writer.length] = '\0';
  return writer.length;
}

size_t format_text(char* out, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t length = format_text_v(out, capacity, format, args);
  va_end(args);
  return length;
}

}  // namespace phys

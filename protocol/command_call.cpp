#include "protocol/command_call.h"

#include <cstdarg>

#include "text/number_text.h"
#include "text/split_text.h"
#include "text/text_format.h"

namespace phys {

CommandCall::CommandCall(PhysicsContext& context, std::string_view command_text)
    : ctx(context), text(command_text) {
  // No handler reads past token k_max_args, so a long mesh text is not cut any further.
  token_count_ = split_front(text, ' ', tokens_);
}

int32_t CommandCall::int_arg(size_t i) const { return parse_int(token(i)); }

float CommandCall::read_real(size_t i) const { return parse_real(token(i)); }

// The longest float prints in 47 characters ("-3402...440.000000"), so three fit the buffer.
static_assert(3 * 48 <= k_reply_buffer_size);

// As reply_format("%f %f %f", x, y, z) gives it, without reading a format: the hot getters.
void CommandCall::reply_reals(float x, float y, float z) {
  char* p = buffer_;
  p += print_real(x, p);
  *p++ = ' ';
  p += print_real(y, p);
  *p++ = ' ';
  p += print_real(z, p);
  *p = '\0';
  reply_ = buffer_;
}

void CommandCall::reply_int(int32_t value) { reply_format("%d", value); }

void CommandCall::reply_hex64(uint64_t value) {
  // print_hex64's result is used as the text's length, which is where the terminator goes.
  buffer_[print_hex64(value, buffer_)] = '\0';
  reply_ = buffer_;
}

// The reply points into this object's buffer, so it lasts only as long as the call, and a later
// formatted reply overwrites it.
void CommandCall::reply_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_text_v(buffer_, sizeof buffer_, format, args);
  va_end(args);
  reply_ = buffer_;
}

}  // namespace phys

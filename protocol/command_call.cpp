/*
 * Cuts a command's text into tokens, reads arguments from them by position and formats number
 * replies into the call's own buffer.
 */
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

void CommandCall::reply_reals(float x, float y, float z) { reply_format("%f %f %f", x, y, z); }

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

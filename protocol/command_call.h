// One command call: its tokens, its arguments as read, and its reply. Lives on the stack of the
// call, so a command sent from a collision callback gets its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "protocol/arguments.h"
#include "protocol/reply_words.h"
#include "text/text_format.h"

namespace phys {

struct PhysicsContext;

// Holds the longest reply that can occur: two 10-digit ids and seven reals of up to 48 characters.
constexpr size_t k_reply_buffer_size = 512;
constexpr size_t k_max_tokens = k_max_args + 1;
static_assert(k_max_tokens <= 32, "one bit a token marks the reals kept by CommandCall");

class CommandCall {
 public:
  CommandCall(PhysicsContext& ctx, std::string_view text);

  PhysicsContext& ctx;
  // The whole command text, name included.
  const std::string_view text;

  // Token i of the text cut at blanks (token 0 is the name); a missing token reads as empty.
  std::string_view token(size_t i) const {
    return i < token_count_ ? tokens_[i] : std::string_view();
  }

  // Argument readers by token position. A reader never fails: what it cannot read reads as 0.
  int32_t int_arg(size_t i) const;
  float real_arg(size_t i) const { return (read_reals_ >> i) & 1u ? reals_[i] : read_real(i); }
  // Reads token i as a real once and keeps the value for real_arg: the table's argument checks
  // read every real before the handler asks for it again.
  float keep_real(size_t i) {
    reals_[i] = read_real(i);
    read_reals_ |= 1u << i;
    return reals_[i];
  }
  std::string_view text_arg(size_t i) const { return token(i); }

  // A literal reply word; the text must outlive the call (a string literal).
  void reply(const char* literal) { reply_ = literal; }
  void reply_reals(float x, float y, float z);
  void reply_int(int32_t value);
  // 16 lower-case hex digits.
  void reply_hex64(uint64_t value);
  // A formatted reply in the call's own buffer (format_text's conversions).
  void reply_format(const char* format, ...) PHYS_PRINTF_FORMAT(2, 3);

  const char* reply_text() const { return reply_; }

 private:
  float read_real(size_t i) const;

  std::array<std::string_view, k_max_tokens> tokens_;
  size_t token_count_ = 0;
  std::array<float, k_max_tokens> reals_;
  uint32_t read_reals_ = 0;  // bit i: reals_[i] holds token i read as a real
  const char* reply_ = k_reply_ok;
  char buffer_[k_reply_buffer_size];
};

}  // namespace phys

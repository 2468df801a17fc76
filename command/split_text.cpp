/*
 * Collects a text's tokens into the caller's slots and counts them.
 */
#include "command/split_text.h"

namespace phys {

size_t split_text(std::string_view text, char delimiter, std::span<std::string_view> out) {
  size_t count = 0;
  for_each_token(text, delimiter, [&](std::string_view token) {
    // With two slots, a third token is only counted, so the result can exceed out.size().
    if (count < out.size()) out[count] = token;
    ++count;
  });
  return count;
}

}  // namespace phys

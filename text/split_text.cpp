/*
 * Cuts a text into views of the caller's own characters, so the tokens stay valid only while that
 * text does.
 */
#include "text/split_text.h"

namespace phys {

size_t split_text(std::string_view text, char delimiter, std::span<std::string_view> out) {
  size_t count = 0;
  for_each_token(text, delimiter, [&](std::string_view token) {
    if (count < out.size()) out[count] = token;
    // Counted even when out is full, so a result above out.size() means tokens were not stored.
    ++count;
  });
  return count;
}

size_t split_front(std::string_view text, char delimiter, std::span<std::string_view> out) {
  size_t count = 0, start = 0;
  while (start < text.size() && count < out.size()) {
    size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) end = text.size();
    out[count++] = text.substr(start, end - start);
    start = end + 1;
  }
  return count;
}

}  // namespace phys

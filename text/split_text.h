// Cutting a text into tokens at a delimiter: two delimiters in a row give an empty token, a leading
// delimiter gives an empty first token, a trailing one gives no empty last token, and an empty text
// gives no token at all.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace phys {

// Stores the first out.size() tokens in out and returns how many tokens the text has in all.
size_t split_text(std::string_view text, char delimiter, std::span<std::string_view> out);

// Stores the first out.size() tokens in out and returns how many it stored; the text after them is
// not read, so a long text costs no more than its first tokens.
size_t split_front(std::string_view text, char delimiter, std::span<std::string_view> out);

// Calls visit(token) for every token, in order, without storing them.
template <typename Visit>
void for_each_token(std::string_view text, char delimiter, Visit&& visit) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(delimiter, start);
    if (end == std::string_view::npos) end = text.size();
    visit(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace phys

// Reading the words of a physim script line: directives and their arguments are separated by one
// or more blanks.
#pragma once

#include <string_view>

namespace phys {

// Splits off the first blank-separated word of `rest`, skipping blanks before it; `rest` keeps
// what follows the blank after the word. An empty word means the line has no more words.
inline std::string_view next_word(std::string_view& rest) {
  size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  size_t end = rest.find(' ');
  std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

// The line without the blanks and tabs it is indented by.
inline std::string_view unindented(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

}  // namespace phys

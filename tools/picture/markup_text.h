// Text for SVG pictures and HTML pages.
#pragma once

#include <string>
#include <string_view>

namespace phys {

// The text with <, >, & and " written as character references.
inline std::string markup_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

}  // namespace phys

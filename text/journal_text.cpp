/*
 * Turns bytes into escaped text and 32-bit values into fixed-width hex, and reads both back. The
 * writers append to the caller's string; the readers stop with false at the first malformed input.
 * Both directions share lower-case hex digits, so upper-case ones are refused.
 */
#include "text/journal_text.h"

namespace phys {
namespace {

constexpr char k_hex_digits[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void append_journal_text(std::string& out, std::string_view text) {
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up don't compare as negative and pass through unescaped.
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          out += k_hex_digits[byte >> 4];
          out += k_hex_digits[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
}

// On failure `out` keeps what was decoded before the bad escape.
bool read_journal_text(std::string_view escaped, std::string& out) {
  out.clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // The 'x' and two digits must remain: "\x1" has size 3 and i = 1, leaving 2, and fails.
        if (escaped.size() - i < 3) return false;
        int high = hex_value(escaped[i + 1]), low = hex_value(escaped[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

void append_hex32(std::string& out, uint32_t value) {
  for (int shift = 28; shift >= 0; shift -= 4) out += k_hex_digits[(value >> shift) & 0xF];
}

// A wrong length leaves `value` untouched; a bad digit leaves it partly built.
bool read_hex32(std::string_view digits, uint32_t& value) {
  if (digits.size() != 8) return false;
  value = 0;
  for (char c : digits) {
    int digit = hex_value(c);
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace phys

/*
 * Reads a whole file as raw bytes and, as a separate step, turns text into LF lines; the reader
 * reports a failure through its return value, not an exception.
 */
#include "tools/script/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace phys {

std::string read_file_text(const std::string& path, std::string* text) {
  std::error_code code;
  // fopen opens a directory on Linux and only the first read fails, so it is refused first.
  if (std::filesystem::is_directory(path, code)) return std::strerror(EISDIR);
  // Cleared first, so that an error left by an earlier call is not reported as the reason here.
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::strerror(errno != 0 ? errno : ENOENT);
  text->clear();
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, got);
  // Taken before fclose, which may change errno.
  std::string reason = std::ferror(file) ? std::strerror(errno != 0 ? errno : EIO) : "";
  std::fclose(file);
  return reason;
}

std::string lf_text(std::string_view text) {
  constexpr std::string_view k_byte_order_mark = "\xEF\xBB\xBF";
  if (text.substr(0, k_byte_order_mark.size()) == k_byte_order_mark) {
    text.remove_prefix(k_byte_order_mark.size());
  }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace phys

#include "text/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "text/text_format.h"

namespace phys {
namespace {

// Whether lines went to standard output since its last flush.
bool g_unflushed = false;

void write_stdout(void*, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  g_unflushed = true;
}

DiagnosticTarget current{write_stdout, nullptr};

}  // namespace

void diagnostic(const char* format, ...) {
  // Long enough for the longest line the system prints (a mesh's first line is cut here).
  char line[1024];
  va_list args;
  va_start(args, format);
  size_t length = format_text_v(line, sizeof line, format, args);
  va_end(args);
  // A line cut to fit keeps its line end, so the next line still starts on its own.
  if (length == sizeof line - 1 && format[0] != '\0') line[length - 1] = '\n';
  current.sink(current.user, std::string_view(line, length));
}

void flush_diagnostics() {
  if (!g_unflushed) return;
  g_unflushed = false;
  std::fflush(stdout);
}

DiagnosticTarget set_diagnostic_target(DiagnosticTarget target) {
  flush_diagnostics();
  DiagnosticTarget previous = current;
  current = target.sink ? target : DiagnosticTarget{write_stdout, nullptr};
  return previous;
}

}  // namespace phys

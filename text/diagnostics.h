// Diagnostic lines: one line per event, written to standard output unless a tool or test points
// them elsewhere.
#pragma once

#include <string_view>

#include "text/text_format.h"

namespace phys {

// Receives each diagnostic text as formatted (with its own line end).
using DiagnosticSink = void (*)(void* user, std::string_view text);

// Formats with format_text's conversions and hands the text to the current sink. Lines for
// standard output are buffered there until flush_diagnostics: the plug-in flushes once per call
// of the game into it, before every call of its own into the game and on its failure paths, not
// once per line.
void diagnostic(const char* format, ...) PHYS_PRINTF_FORMAT(1, 2);

// Writes out the lines buffered for standard output; nothing when there are none.
void flush_diagnostics();

// Replaces the sink; a null sink restores standard output. Returns the previous one.
struct DiagnosticTarget {
  DiagnosticSink sink;
  void* user;
};
DiagnosticTarget set_diagnostic_target(DiagnosticTarget target);

}  // namespace phys

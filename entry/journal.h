// The journal of a match: when the person running the game names a file in the environment
// variable PHYS_JOURNAL, the plug-in writes there every command and its reply, every collision
// callback it runs, every answer the game gives it and every write it makes into the game, one
// event a line (text/journal_text.h; docs/in-the-game.md), so that physim can replay the match
// without the game. No command can start, name or stop it. It changes no reply and no bit of the
// world: the host operations it wraps are called as before, with the same arguments, in the same
// order.
#pragma once

#include <cstdint>

#include "host/host_api.h"

namespace phys {

// The journal's size bound unless PHYS_JOURNAL_LIMIT (bytes) sets another.
constexpr uint64_t k_journal_default_limit = uint64_t{1} << 30;
// Distinct records the journal names at most (@1, @2, ...); past it the journal stops.
constexpr uint32_t k_journal_names = 1u << 16;

// Starts the journal into `path` for the plug-in whose host operations `host` holds: wraps them
// and taps host memory. At most `limit` bytes are written; the last line then says that the
// journal stopped. False, with one diagnostic line, when the file cannot be made.
bool start_journal(HostApi& host, const char* path, uint64_t limit);
// Starts it when PHYS_JOURNAL names a file.
void start_journal_from_environment(HostApi& host);
// Writes the journal's last line and closes it; the wrapped host operations then pass straight
// through. Nothing when no journal runs.
void end_journal();
bool journal_running();

}  // namespace phys

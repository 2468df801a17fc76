// Reading a match's journal (text/journal_text.h) for a replay, and what a game that replays one
// offers the script runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/journal_text.h"

namespace phys {

// A field's place in the journal: the record named @NAME (0: none, the offset is the address)
// and the offset from its start.
struct JournalRef {
  uint32_t name = 0;
  uint32_t offset = 0;
};

// One line of the journal. `values` holds its numbers in the order the line gives them (handles,
// units, names, bits of reals, numbers read); `text` its text.
struct JournalEvent {
  size_t line = 0;
  uint32_t update = 0;
  JournalKind kind = JournalKind::end;
  uint32_t values[3] = {};
  JournalRef ref;
  std::string text;
};

struct ParsedJournal {
  std::vector<JournalEvent> events;  // what a replay runs: up to the end, or the last whole update
  // Set when the journal does not end as a closed one does (the game stopped, or its size bound
  // was reached): `events` then ends with the last update whose every event is there.
  bool cut_short = false;
  uint32_t last_update = 0;  // the last update that `events` holds
};

// Reads a journal. On a fault returns false with "LINE: message" in `error`.
bool parse_journal(std::string_view text, ParsedJournal& journal, std::string* error);

// The side of a replay that the script runner drives: the commands of the journal in order, each
// sent to the game by the runner while the game answers the plug-in from the journal.
class ReplaySource {
 public:
  virtual ~ReplaySource() = default;
  // The next command the game sent at the top level and its journal line; false at the end or
  // after a fault.
  virtual bool next_command(std::string& host_string, size_t& line) = 0;
  // The first difference between the journal and the replay ("LINE: update N, command '...':
  // ..."), or empty.
  virtual std::string fault() const = 0;
  // While paused, the game answers as itself (for commands the runner asks on its own, such as
  // the digest).
  virtual void pause(bool paused) = 0;
};

}  // namespace phys

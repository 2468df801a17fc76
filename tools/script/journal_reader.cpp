/*
 * Turns the text of a journal into a list of events for a replay. parse_journal checks the first
 * line, then cuts each further line into its update, kind letter and remaining fields, which
 * read_fields checks against the kind. An end event closes the journal; without one, the events
 * are trimmed back to the last top-level update that was answered. A malformed line fails the
 * whole parse, while a missing end is accepted and marked in cut_short.
 */
#include "tools/script/journal_reader.h"

#include <charconv>

namespace phys {
namespace {

// The letters that may be cast to JournalKind. A kind needs its letter here and a case in
// read_fields, or its lines are refused.
constexpr std::string_view k_kinds = "CRBEOLMZXYPITWSQ";

// The whole word must be digits that fit 32 bits: from_chars takes no sign or blank for an
// unsigned value and reports 4294967296 as out of range, and the end test refuses "12x".
bool read_decimal(std::string_view digits, uint32_t& value) {
  if (digits.empty()) return false;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

// "0" or "@N".
bool read_name(std::string_view word, uint32_t& name) {
  if (word == "0") {
    name = 0;
    return true;
  }
  // "@0" is refused, since no name is written as plain "0".
  return word.size() > 1 && word[0] == '@' && read_decimal(word.substr(1), name) && name > 0;
}

// "@N+OFFSET".
bool read_ref(std::string_view word, JournalRef& ref) {
  size_t plus = word.find('+');
  if (word.size() < 4 || word[0] != '@' || plus == std::string_view::npos) return false;
  return read_decimal(word.substr(1, plus - 1), ref.name) &&
         read_decimal(word.substr(plus + 1), ref.offset);
}

// The words of the fields after "UPDATE KIND", at most `count`, the last one taking the rest.
size_t fields(std::string_view rest, std::string_view* words, size_t count) {
  size_t n = 0;
  while (n < count) {
    // With a count of 2, "7 a b c" gives "7" and "a b c". Text fields thus keep their blanks, and
    // a surplus number fails later, because the number readers want the whole word.
    if (n + 1 == count) {
      words[n++] = rest;
      break;
    }
    size_t blank = rest.find(' ');
    words[n++] = rest.substr(0, blank);
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return n;
}

// The fields of one event; false when they are not what its kind holds.
bool read_fields(JournalEvent& event, std::string_view rest) {
  std::string_view w[3];
  uint32_t* v = event.values;
  switch (event.kind) {
    case JournalKind::command:
    case JournalKind::reply:
    case JournalKind::stopped:
    case JournalKind::end: return read_journal_text(rest, event.text);
    case JournalKind::callback_begins: return read_decimal(rest, v[0]);
    case JournalKind::callback_ends: return rest.empty();
    case JournalKind::object:
      return fields(rest, w, 2) == 2 && read_decimal(w[0], v[0]) && read_name(w[1], v[1]);
    case JournalKind::location_create:
      return fields(rest, w, 3) == 3 && read_hex32(w[0], v[0]) && read_hex32(w[1], v[1]) &&
             read_decimal(w[2], v[2]);
    case JournalKind::location_move:
      return fields(rest, w, 3) == 3 && read_decimal(w[0], v[0]) && read_hex32(w[1], v[1]) &&
             read_hex32(w[2], v[2]);
    case JournalKind::location_height:
    case JournalKind::unit_x:
    case JournalKind::unit_y:
      return fields(rest, w, 2) == 2 && read_decimal(w[0], v[0]) && read_hex32(w[1], v[1]);
    case JournalKind::read_address:
      return fields(rest, w, 2) == 2 && read_ref(w[0], event.ref) && read_name(w[1], v[0]);
    case JournalKind::read_number:
      return fields(rest, w, 2) == 2 && read_ref(w[0], event.ref) && read_decimal(w[1], v[0]);
    case JournalKind::read_text:
      return fields(rest, w, 2) == 2 && read_ref(w[0], event.ref) &&
             read_journal_text(w[1], event.text) && event.text.size() <= 80;
    case JournalKind::write_real:
      return fields(rest, w, 2) == 2 && read_ref(w[0], event.ref) && read_hex32(w[1], v[0]);
  }
  return false;
}

bool fail(std::string* error, size_t line, const std::string& message) {
  *error = std::to_string(line) + ": " + message;
  return false;
}

}  // namespace

bool parse_journal(std::string_view text, ParsedJournal& journal, std::string* error) {
  journal = {};
  size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  if (first.substr(0, k_journal_magic.size()) != k_journal_magic ||
      first.size() <= k_journal_magic.size() + 1 || first[k_journal_magic.size()] != ' ') {
    return fail(error, 1,
                "not a journal of the physics plug-in (it begins with \"" +
                    std::string(k_journal_magic) + " 1\")");
  }
  uint32_t version = 0;
  if (!read_decimal(first.substr(k_journal_magic.size() + 1), version) || version == 0) {
    return fail(error, 1, "the journal's version is not a number");
  }
  if (version > k_journal_version) {
    return fail(error, 1,
                "the journal is of version " + std::to_string(version) + ", newer than this " +
                    "physim reads (" + std::to_string(k_journal_version) + ")");
  }
  bool closed = false;
  size_t number = 1;
  // A first line without a line end leaves nothing to read, which gives an empty journal that is
  // cut short.
  size_t start = end == std::string_view::npos ? text.size() : end + 1;
  while (start < text.size() && !closed) {
    ++number;
    end = text.find('\n', start);
    // A last line without its line end was being written when the journal was cut.
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    JournalEvent event;
    event.line = number;
    size_t blank = line.find(' ');
    // The last test asks for at least one character after the blank: "12 " has its blank at 2 and
    // a size of 3, so 4 > 3 refuses it.
    if (blank == std::string_view::npos || !read_decimal(line.substr(0, blank), event.update) ||
        blank + 2 > line.size()) {
      return fail(error, number, "a malformed line (\"UPDATE KIND ...\" expected)");
    }
    char kind = line[blank + 1];
    if (k_kinds.find(kind) == std::string_view::npos ||
        (blank + 2 < line.size() && line[blank + 2] != ' ')) {
      return fail(error, number,
                  "an unknown event '" + std::string(line.substr(blank + 1, 1)) + "'");
    }
    event.kind = static_cast<JournalKind>(kind);
    // In "12 C text" the blank is at 2, the kind at 3 and the fields start at 5. A line that stops
    // at its kind has empty fields, which a callback's end needs.
    std::string_view rest = blank + 3 <= line.size() ? line.substr(blank + 3) : std::string_view();
    if (!read_fields(event, rest)) {
      return fail(error, number,
                  "a truncated or malformed '" + std::string(1, kind) +
                      "' event: " + std::string(line.substr(0, 80)));
    }
    // Neither the end nor a stop is stored as an event. Only the end sets closed, so a stopped
    // journal is trimmed below like one that breaks off.
    if (event.kind == JournalKind::end) {
      closed = true;
      break;
    }
    if (event.kind == JournalKind::stopped) break;
    journal.events.push_back(std::move(event));
  }
  if (closed) {
    if (!journal.events.empty()) journal.last_update = journal.events.back().update;
    return true;
  }
  // Cut short: keep the events up to the reply of the last "update" sent at the top level.
  journal.cut_short = true;
  size_t keep = 0;
  int depth = 0;
  bool top_is_update = false;
  for (size_t i = 0; i < journal.events.size(); ++i) {
    const JournalEvent& event = journal.events[i];
    if (event.kind == JournalKind::callback_begins) ++depth;
    if (event.kind == JournalKind::callback_ends) --depth;
    // Commands and replies inside callbacks are passed over, so top_is_update still speaks of the
    // outer command when its own reply comes.
    if (depth != 0) continue;
    if (event.kind == JournalKind::command) {
      // Compares the 12 characters of "phys: update", so arguments after it do not matter.
      top_is_update = event.text.substr(0, 12) == "phys: update";
    } else if (event.kind == JournalKind::reply && top_is_update) {
      // For an update whose callback sends a command, the events are command, begin, command,
      // reply, end, reply; the last, at index 5, sets keep to 6. Whatever follows the last such
      // reply is dropped, even complete commands.
      keep = i + 1;
      journal.last_update = event.update;
    }
  }
  journal.events.resize(keep);
  return true;
}

}  // namespace phys

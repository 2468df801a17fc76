/*
 * Records what crosses between the plug-in and the game as lines of text in one file.
 * start_journal keeps a copy of the game's operations, puts wrappers in their place and installs
 * the memory tap. While `writing` is set, a wrapper forms its event with begin_line, the field
 * functions and commit_line, which moves it to the buffer that write_out hands to the file. Once
 * writing stops, for whatever reason, the wrappers only forward. All of it shares g_journal
 * without a lock, so the recorded calls must come from one thread.
 */
#include "entry/journal.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "host/host_memory.h"
#include "host/host_tap.h"
#include "text/diagnostics.h"
#include "text/journal_text.h"

namespace phys {
namespace {

constexpr std::string_view k_command_prefix = "phys: ";
constexpr std::string_view k_update_prefix = "phys: update";
// Buffered bytes written out before an update ends.
constexpr size_t k_flush_size = size_t{1} << 20;
// Room kept below the bound for the line that says the journal stopped.
constexpr uint64_t k_stop_room = 64;

// The one journal of the process. Its host operations are the game's own, which the wrappers
// below call.
struct Journal {
  std::FILE* file = nullptr;
  std::string path;
  std::string buffer;  // whole lines not yet written
  std::string line;    // the line being formed
  // Bytes handed to the file so far; with the buffer's size this is the total held against
  // `limit`.
  uint64_t written = 0;
  uint64_t limit = 0;
  uint32_t update = 0;  // "update" commands the game has sent at the top level
  int depth = 0;        // collision callbacks running
  bool writing = false;
  bool top_is_update = false;  // the top-level command being served is an "update"
  // Stays filled after the journal ends, because the wrappers remain installed and still forward
  // through it.
  HostApi game;
  // Ordered by address, because field_ref looks for the nearest record below a place.
  std::map<HostAddress, uint32_t> names;  // record address -> its name's number

  // Gives a journal still running at normal process exit its last line.
  ~Journal() { end_journal(); }
};

Journal g_journal;

// Adds no line of its own, so a caller that wants a "stopped" line must write it out first. A
// second call does nothing: when that write itself fails, only the first reason is reported.
void stop_writing(const char* reason) {
  Journal& j = g_journal;
  if (!j.writing) return;
  j.writing = false;
  if (j.file) std::fclose(j.file);
  j.file = nullptr;
  diagnostic("[PHYSICS] journal: %s %s: journaling is off\n", reason, j.path.c_str());
}

// Writes the buffered lines; a failed write turns journaling off.
void write_out(bool flush) {
  Journal& j = g_journal;
  if (!j.file) return;
  if (!j.buffer.empty()) {
    if (std::fwrite(j.buffer.data(), 1, j.buffer.size(), j.file) != j.buffer.size()) {
      stop_writing("cannot write");
      return;
    }
    j.written += j.buffer.size();
    j.buffer.clear();
  }
  // Hands the C library's own buffer to the system, so that the lines outlive a crash of the
  // process.
  if (flush && std::fflush(j.file) != 0) stop_writing("cannot write");
}

void append_decimal(std::string& out, uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Clears the one shared line. A wrapper must therefore not call the game between begin_line and
// commit_line: a callback run there would overwrite its half-formed event.
void begin_line(JournalKind kind) {
  Journal& j = g_journal;
  j.line.clear();
  append_decimal(j.line, j.update);
  j.line += ' ';
  j.line += static_cast<char>(kind);
}

void field_decimal(uint64_t value) {
  g_journal.line += ' ';
  append_decimal(g_journal.line, value);
}

// Writes the bit pattern, not a decimal, so that the exact value can be restored: 1.0f goes out as
// the bits 0x3F800000.
void field_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  g_journal.line += ' ';
  append_hex32(g_journal.line, bits);
}

void field_text(std::string_view text) {
  g_journal.line += ' ';
  append_journal_text(g_journal.line, text);
}

// The journal's last line ("stopped" or "end"), within the room kept for it.
void last_line(JournalKind kind, std::string_view why) {
  begin_line(kind);
  field_text(why);
  g_journal.buffer += g_journal.line;
  g_journal.buffer += '\n';
}

void commit_line() {
  Journal& j = g_journal;
  // field_name may have stopped the journal halfway through this line; the remains are dropped
  // here.
  if (!j.writing) return;
  // The 1 is the newline. With a limit of 1000, 900 bytes written and 20 buffered, a 15-byte line
  // makes exactly 1000 and is kept; one of 16 makes 1001 and ends the journal.
  if (j.written + j.buffer.size() + j.line.size() + 1 + k_stop_room > j.limit) {
    last_line(JournalKind::stopped, "size bound reached");
    write_out(true);
    stop_writing("size bound reached in");
    return;
  }
  j.buffer += j.line;
  j.buffer += '\n';
  if (j.buffer.size() >= k_flush_size) write_out(false);
}

// A record's name: @N, numbered in the order the journal first meets the records; 0 for none.
void field_name(HostAddress address) {
  Journal& j = g_journal;
  if (address == 0) {
    j.line += " 0";
    return;
  }
  // The first record gets 1. An address met again keeps its number, even if the game has since put
  // another record there.
  auto [at, added] = j.names.try_emplace(address, static_cast<uint32_t>(j.names.size() + 1));
  if (added && j.names.size() > k_journal_names) {
    j.names.erase(at);
    last_line(JournalKind::stopped, "too many records");
    write_out(true);
    stop_writing("too many records for");
    return;
  }
  j.line += " @";
  append_decimal(j.line, at->second);
}

// A field's place: the nearest named record at or below it and the offset from there, @N+OFFSET.
void field_ref(HostAddress address) {
  Journal& j = g_journal;
  // upper_bound finds the first record strictly above the address, so the one before it is at or
  // below. With @1 at 0x1000 and @2 at 0x2000, 0x1010 becomes @1+16 and 0x2000 becomes @2+0.
  auto above = j.names.upper_bound(address);
  j.line += " @";
  // No named record lies at or below the address: it is written whole, as an offset from @0.
  if (above == j.names.begin()) {
    j.line += "0+";
    append_decimal(j.line, address);
    return;
  }
  --above;
  append_decimal(j.line, above->second);
  j.line += '+';
  append_decimal(j.line, address - above->first);
}

bool starts_with(const char* text, std::string_view prefix) {
  return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// The wrapped host operations: each calls the game's own and records what crossed.
const char* PHYS_HOST_REGISTER_CALL journal_string_to_text(HostHandle string) {
  Journal& j = g_journal;
  const char* text = j.game.host_string_to_text(string);
  if (j.writing && text && starts_with(text, k_command_prefix)) {
    // A command sent from inside a collision callback belongs to the update around it and must not
    // advance the count. The count rises before the line is begun, so an update's own line already
    // carries its new number.
    if (j.depth == 0) {
      j.top_is_update = starts_with(text, k_update_prefix);
      if (j.top_is_update) ++j.update;
    }
    begin_line(JournalKind::command);
    field_text(text);
    commit_line();
  }
  return text;
}

HostHandle PHYS_HOST_REGISTER_CALL journal_text_to_string(const char* text) {
  Journal& j = g_journal;
  HostHandle string = j.game.host_text_to_string(text);
  if (j.writing) {
    begin_line(JournalKind::reply);
    field_text(text);
    commit_line();
    // An update's events are on disk once it has been answered.
    if (j.depth == 0 && j.top_is_update) write_out(true);
  }
  return string;
}

HostAddress PHYS_HOST_REGISTER_CALL journal_handle_to_object(HostHandle unit) {
  HostAddress record = g_journal.game.host_handle_to_object(unit);
  if (g_journal.writing) {
    begin_line(JournalKind::object);
    field_decimal(unit);
    field_name(record);
    commit_line();
  }
  return record;
}

HostHandle PHYS_HOST_STACK_CALL journal_location_create(float* x, float* y) {
  // Copied before the call, because the game receives pointers and could change what they point
  // to.
  float at_x = *x, at_y = *y;
  HostHandle location = g_journal.game.host_location_create(x, y);
  if (g_journal.writing) {
    begin_line(JournalKind::location_create);
    field_bits(at_x);
    field_bits(at_y);
    field_decimal(location);
    commit_line();
  }
  return location;
}

void PHYS_HOST_STACK_CALL journal_location_move(HostHandle location, float* x, float* y) {
  if (g_journal.writing) {
    begin_line(JournalKind::location_move);
    field_decimal(location);
    field_bits(*x);
    field_bits(*y);
    commit_line();
  }
  g_journal.game.host_location_move(location, x, y);
}

uint32_t PHYS_HOST_STACK_CALL journal_location_get_z(HostHandle location) {
  uint32_t bits = g_journal.game.host_location_get_z(location);
  if (g_journal.writing) {
    begin_line(JournalKind::location_height);
    field_decimal(location);
    // The game's answer already is a bit pattern, so it is written as it came.
    g_journal.line += ' ';
    append_hex32(g_journal.line, bits);
    commit_line();
  }
  return bits;
}

void record_unit_move(JournalKind kind, HostHandle unit, const float* value) {
  if (!g_journal.writing) return;
  begin_line(kind);
  field_decimal(unit);
  field_bits(*value);
  commit_line();
}

void PHYS_HOST_STACK_CALL journal_unit_set_x(HostHandle unit, float* value) {
  record_unit_move(JournalKind::unit_x, unit, value);
  g_journal.game.host_unit_set_x(unit, value);
}

void PHYS_HOST_STACK_CALL journal_unit_set_y(HostHandle unit, float* value) {
  record_unit_move(JournalKind::unit_y, unit, value);
  g_journal.game.host_unit_set_y(unit, value);
}

void PHYS_HOST_STACK_CALL journal_callback_run(HostHandle callback) {
  Journal& j = g_journal;
  if (j.writing) {
    begin_line(JournalKind::callback_begins);
    field_decimal(callback);
    commit_line();
  }
  // Counted even when nothing is being written, so that the depth stays balanced if the journal
  // stops during the callback.
  ++j.depth;
  try {
    j.game.host_callback_run(callback);
  } catch (...) {
    // Without this an exception would leave the depth above zero, and later updates would be
    // neither counted nor flushed.
    --j.depth;
    throw;
  }
  --j.depth;
  if (j.writing) {
    begin_line(JournalKind::callback_ends);
    commit_line();
  }
}

HostAddress tap_read_address(HostAddress address) {
  HostAddress value = host_read_u32_in_place(address);
  if (g_journal.writing) {
    begin_line(JournalKind::read_address);
    // The place comes before the value is named; otherwise it could refer to a name that first
    // appears later in the same line.
    field_ref(address);
    field_name(value);
    commit_line();
  }
  return value;
}

uint32_t tap_read_u32(HostAddress address) {
  uint32_t value = host_read_u32_in_place(address);
  if (g_journal.writing) {
    begin_line(JournalKind::read_number);
    field_ref(address);
    field_decimal(value);
    commit_line();
  }
  return value;
}

const char* tap_text_at(HostAddress address) {
  const char* text = static_cast<const char*>(host_pointer(address));
  if (g_journal.writing) {
    begin_line(JournalKind::read_text);
    field_ref(address);
    // The length is capped at the field's size, so a text without a terminator is not read past
    // its field.
    field_text(std::string_view(text, strnlen(text, k_host_text_field)));
    commit_line();
  }
  return text;
}

void tap_write_f32(HostAddress address, float value) {
  if (g_journal.writing) {
    begin_line(JournalKind::write_real);
    field_ref(address);
    field_bits(value);
    commit_line();
  }
  host_write_f32_in_place(address, value);
}

constexpr HostMemoryTap k_journal_tap = {tap_read_address, tap_read_u32, tap_text_at,
                                         tap_write_f32};

}  // namespace

bool start_journal(HostApi& host, const char* path, uint64_t limit) {
  end_journal();
  Journal& j = g_journal;
  j.path = path;
  // Binary mode keeps Windows from turning each newline into two bytes, which would upset the
  // count in `written`. An existing file is emptied.
  j.file = std::fopen(path, "wb");
  if (!j.file) {
    diagnostic("[PHYSICS] journal: cannot open %s: no journal\n", path);
    return false;
  }
  j.buffer.clear();
  j.written = 0;
  j.limit = limit;
  j.update = 0;
  j.depth = 0;
  j.names.clear();
  j.writing = true;
  // `host` must still hold the game's own operations here: a wrapper copied into `game` would call
  // itself without end.
  j.game = host;
  j.buffer += k_journal_magic;
  j.buffer += ' ';
  append_decimal(j.buffer, k_journal_version);
  j.buffer += '\n';
  write_out(true);
  // Starting from a copy leaves the members that have no wrapper here as they were.
  HostApi wrapped = host;
  wrapped.host_string_to_text = journal_string_to_text;
  wrapped.host_text_to_string = journal_text_to_string;
  wrapped.host_handle_to_object = journal_handle_to_object;
  wrapped.host_location_create = journal_location_create;
  wrapped.host_location_move = journal_location_move;
  wrapped.host_location_get_z = journal_location_get_z;
  wrapped.host_unit_set_x = journal_unit_set_x;
  wrapped.host_unit_set_y = journal_unit_set_y;
  wrapped.host_callback_run = journal_callback_run;
  take_host_operations(host, wrapped);
  set_host_memory_tap(&k_journal_tap);
  // False if writing the header failed; the wrappers are in place even then and only forward.
  return j.writing;
}

void start_journal_from_environment(HostApi& host) {
  const char* path = std::getenv("PHYS_JOURNAL");
  if (!path || !*path) return;
  uint64_t limit = k_journal_default_limit;
  if (const char* bound = std::getenv("PHYS_JOURNAL_LIMIT"); bound && *bound) {
    uint64_t value = 0;
    auto [end, error] = std::from_chars(bound, bound + std::strlen(bound), value);
    // The whole text must be a positive decimal number that fits 64 bits. "10MB" stops at the M,
    // so it leaves the default bound, as do "0" and "-5".
    if (error == std::errc() && *end == '\0' && value > 0) limit = value;
  }
  start_journal(host, path, limit);
}

void end_journal() {
  Journal& j = g_journal;
  if (j.writing) {
    last_line(JournalKind::end, "journal closed");
    write_out(true);
    // The write just above may have failed and closed the file already.
    if (j.file) std::fclose(j.file);
    j.file = nullptr;
    j.writing = false;
  }
  // Also done when the journal had stopped by itself, since stop_writing leaves the tap in place.
  // A tap set by other code is left alone.
  if (g_host_memory_tap == &k_journal_tap) set_host_memory_tap(nullptr);
}

bool journal_running() { return g_journal.writing; }

}  // namespace phys

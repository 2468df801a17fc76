/*
 * Stands in for the game while a recorded match runs again. While a replay object lives, the
 * plug-in's host calls and record accesses land in small free functions that pass them to that
 * object. Each checked access takes the next event at a single cursor, compares what the plug-in
 * passed with what was recorded, and answers with the recorded value. The order of the plug-in's
 * calls must therefore match the journal exactly. The first mismatch is kept as the fault, after
 * which no more events are consumed and no further commands are handed out.
 */
#include "tools/physim/journal_replay.h"

#include <cstring>

#include "entry/journal.h"
#include "host/host_memory.h"
#include "host/host_tap.h"

namespace phys {
namespace {

// The replay the host operations below serve (one at a time).
JournalReplay* g_replay = nullptr;

// The address a replay gives the record named @N: 1 MiB apart, so that every field of a record
// lies at its name's address plus the recorded offset. 0 names no record.
HostAddress replay_address(uint32_t name) {
  // The sum is taken in 32 bits: name 2 gives 0x10200000, and names 1 to 3839 give distinct
  // nonzero addresses before it wraps.
  return name == 0 ? 0 : 0x10000000u + name * 0x00100000u;
}

// Values are compared as bits, not as floats, so 0 and -0 count as different and a NaN equals the
// same NaN.
uint32_t bits_of(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string hex(uint32_t value) {
  std::string text;
  append_hex32(text, value);
  return text;
}

// The wording completes "the journal records ... here" in a fault message.
const char* what_it_records(JournalKind kind) {
  switch (kind) {
    case JournalKind::command: return "a command";
    case JournalKind::reply: return "a reply";
    case JournalKind::callback_begins: return "a collision callback";
    case JournalKind::callback_ends: return "the end of a collision callback";
    case JournalKind::object: return "a unit's record";
    case JournalKind::location_create: return "the probe location made";
    case JournalKind::location_move: return "the terrain probe moved";
    case JournalKind::location_height: return "a terrain height";
    case JournalKind::unit_x: return "a unit's game X set";
    case JournalKind::unit_y: return "a unit's game Y set";
    case JournalKind::read_address: return "a record's link read";
    case JournalKind::read_number: return "a record's number read";
    case JournalKind::read_text: return "a record's text read";
    case JournalKind::write_real: return "a write into a record";
    case JournalKind::stopped:
    case JournalKind::end: return "the journal's end";
  }
  return "an event";
}

// The host operations and the memory tap are plain function pointers with no place for an object,
// so these functions find the replay through g_replay. They may run only while it is set.
const char* PHYS_HOST_REGISTER_CALL replay_string_to_text(HostHandle string) {
  return g_replay->string_to_text(string);
}
HostHandle PHYS_HOST_REGISTER_CALL replay_text_to_string(const char* text) {
  return g_replay->text_to_string(text);
}
HostAddress PHYS_HOST_REGISTER_CALL replay_handle_to_object(HostHandle unit) {
  return g_replay->handle_to_object(unit);
}
HostHandle PHYS_HOST_STACK_CALL replay_location_create(float* x, float* y) {
  return g_replay->location_create(x, y);
}
void PHYS_HOST_STACK_CALL replay_location_move(HostHandle location, float* x, float* y) {
  g_replay->location_move(location, x, y);
}
uint32_t PHYS_HOST_STACK_CALL replay_location_get_z(HostHandle location) {
  return g_replay->location_get_z(location);
}
void PHYS_HOST_STACK_CALL replay_unit_set_x(HostHandle unit, float* value) {
  g_replay->unit_set(JournalKind::unit_x, unit, value);
}
void PHYS_HOST_STACK_CALL replay_unit_set_y(HostHandle unit, float* value) {
  g_replay->unit_set(JournalKind::unit_y, unit, value);
}
void PHYS_HOST_STACK_CALL replay_callback_run(HostHandle callback) {
  g_replay->callback_run(callback);
}
HostAddress tap_read_address(HostAddress address) { return g_replay->read_address(address); }
uint32_t tap_read_u32(HostAddress address) { return g_replay->read_u32(address); }
const char* tap_text_at(HostAddress address) { return g_replay->text_at(address); }
void tap_write_f32(HostAddress address, float value) { g_replay->write_f32(address, value); }

constexpr HostMemoryTap k_replay_tap = {tap_read_address, tap_read_u32, tap_text_at, tap_write_f32};

}  // namespace

// The session's own operations are copied into game_ before they are replaced, so that they can be
// called and later restored. The events are held by reference, so the journal must outlive the
// replay.
JournalReplay::JournalReplay(PluginSession& session, const ParsedJournal& journal)
    : session_(session), game_(session.ctx.host), events_(journal.events) {
  end_journal();
  g_replay = this;
  // Starting from a copy keeps the session's own entry for every operation that is not replaced
  // below.
  HostApi answering = session.ctx.host;
  answering.host_string_to_text = replay_string_to_text;
  answering.host_text_to_string = replay_text_to_string;
  answering.host_handle_to_object = replay_handle_to_object;
  answering.host_location_create = replay_location_create;
  answering.host_location_move = replay_location_move;
  answering.host_location_get_z = replay_location_get_z;
  answering.host_unit_set_x = replay_unit_set_x;
  answering.host_unit_set_y = replay_unit_set_y;
  answering.host_callback_run = replay_callback_run;
  take_host_operations(session.ctx.host, answering);
  set_host_memory_tap(&k_replay_tap);
}

// The tap and the operations are taken back before g_replay is cleared, so none of the forwarding
// functions is still installed when the pointer becomes null.
JournalReplay::~JournalReplay() {
  set_host_memory_tap(nullptr);
  take_host_operations(session_.ctx.host, game_);
  g_replay = nullptr;
}

// Only the first fault is kept, since later ones may merely follow from it. The text starts with
// the journal line, as in "12: update 3, command '...': ", and the command part is left out before
// the first command.
void JournalReplay::fail(size_t line, const std::string& message) {
  if (!fault_.empty()) return;
  fault_ = std::to_string(line) + ": ";
  if (command_) {
    fault_ += "update " + std::to_string(command_->update) + ", command '" + command_->text + "': ";
  }
  fault_ += message;
}

// The cursor moves only when the kind matches. After a fault this returns null without looking at
// the journal, so callers fall back to 0 or do nothing, and the plug-in can still finish its
// current command.
const JournalEvent* JournalReplay::expect(JournalKind kind, const char* asked) {
  if (!fault_.empty()) return nullptr;
  if (cursor_ >= events_.size()) {
    size_t line = events_.empty() ? 1 : events_.back().line;
    fail(line, std::string("the plug-in asked for ") + asked + " after the journal's last event");
    return nullptr;
  }
  const JournalEvent& event = events_[cursor_];
  if (event.kind != kind) {
    fail(event.line, std::string("the journal records ") + what_it_records(event.kind) +
                         " here, the plug-in asked for " + asked);
    return nullptr;
  }
  ++cursor_;
  return &event;
}

// An event recorded at @2+16 is matched only by an access to 0x10200010.
bool JournalReplay::at_place(const JournalEvent& event, HostAddress address) {
  if (replay_address(event.ref.name) + event.ref.offset == address) return true;
  fail(event.line, "the plug-in reached another field than the recorded @" +
                       std::to_string(event.ref.name) + "+" + std::to_string(event.ref.offset));
  return false;
}

// False means either the end of the journal or a fault; fault() tells them apart. An event other
// than a command here means that the plug-in asked for less than was recorded while serving the
// command before.
bool JournalReplay::next_command(std::string& host_string, size_t& line) {
  if (!fault_.empty() || cursor_ >= events_.size()) return false;
  const JournalEvent& event = events_[cursor_];
  if (event.kind != JournalKind::command) {
    fail(event.line, std::string("the journal records ") + what_it_records(event.kind) +
                         " here, where the plug-in had finished the command before");
    return false;
  }
  ++cursor_;
  command_ = &event;
  host_string = event.text;
  line = event.line;
  return true;
}

// Passed straight to the session's own operation: it takes no event and is not checked.
const char* JournalReplay::string_to_text(HostHandle string) {
  return game_.host_string_to_text(string);
}

// The text is turned into a string by the session's own operation in every case, even while paused
// or after a mismatch, so the caller still gets its reply. While paused no event is taken, and the
// cursor stays in step with the journal.
HostHandle JournalReplay::text_to_string(const char* text) {
  if (!paused_) {
    if (const JournalEvent* event = expect(JournalKind::reply, "a reply's string")) {
      if (event->text != text) {
        fail(event->line, "recorded reply '" + event->text + "', replayed '" + text + "'");
      }
    }
  }
  return game_.host_text_to_string(text);
}

// The event holds the unit and then the name of its record; name 0 gives address 0, the same
// answer as a failure.
HostAddress JournalReplay::handle_to_object(HostHandle unit) {
  const JournalEvent* event = expect(JournalKind::object, "a unit's record");
  if (!event) return 0;
  if (event->values[0] != unit) {
    fail(event->line, "recorded the record of unit " + std::to_string(event->values[0]) +
                          ", replayed unit " + std::to_string(unit));
    return 0;
  }
  return replay_address(event->values[1]);
}

// Other coordinates set the fault, but the recorded handle is still returned.
HostHandle JournalReplay::location_create(float* x, float* y) {
  const JournalEvent* event = expect(JournalKind::location_create, "the probe location");
  if (!event) return 0;
  if (event->values[0] != bits_of(*x) || event->values[1] != bits_of(*y)) {
    fail(event->line, "the probe location was made elsewhere");
  }
  return event->values[2];
}

void JournalReplay::location_move(HostHandle location, float* x, float* y) {
  const JournalEvent* event = expect(JournalKind::location_move, "the terrain probe moved");
  if (!event) return;
  if (event->values[0] != location || event->values[1] != bits_of(*x) ||
      event->values[2] != bits_of(*y)) {
    fail(event->line, "recorded the probe at " + hex(event->values[1]) + " " +
                          hex(event->values[2]) + ", replayed " + hex(bits_of(*x)) + " " +
                          hex(bits_of(*y)));
  }
}

// The recorded 32 bits are returned unchanged, even when the location differs and a fault is set.
uint32_t JournalReplay::location_get_z(HostHandle location) {
  const JournalEvent* event = expect(JournalKind::location_height, "a terrain height");
  if (!event) return 0;
  if (event->values[0] != location) fail(event->line, "the height of another probe location");
  return event->values[1];
}

void JournalReplay::unit_set(JournalKind kind, HostHandle unit, float* value) {
  const JournalEvent* event =
      expect(kind, kind == JournalKind::unit_x ? "a unit's game X set" : "a unit's game Y set");
  if (!event) return;
  if (event->values[0] != unit || event->values[1] != bits_of(*value)) {
    fail(event->line, "recorded unit " + std::to_string(event->values[0]) + " moved to " +
                          hex(event->values[1]) + ", replayed unit " + std::to_string(unit) +
                          " to " + hex(bits_of(*value)));
  }
}

// The callback itself is not run; its recorded commands take its place. A typical run of events is
// callback begins, command, reply, command, reply, callback ends.
void JournalReplay::callback_run(HostHandle callback) {
  const JournalEvent* event = expect(JournalKind::callback_begins, "a collision callback");
  if (!event) return;
  if (event->values[0] != callback) {
    fail(event->line, "recorded callback " + std::to_string(event->values[0]) + ", replayed " +
                          std::to_string(callback));
    return;
  }
  // The commands the callback sent, each through the game as the callback sent it.
  const JournalEvent* outer = command_;
  // The cursor steps past a command before the command is sent, because the events it causes come
  // next and are taken during the call. The loop stops at the first event that is not a command,
  // or at a fault.
  while (fault_.empty() && cursor_ < events_.size() &&
         events_[cursor_].kind == JournalKind::command) {
    command_ = &events_[cursor_++];
    session_.game.call_string_function(command_->text);
  }
  // Restored before the closing check, so that a fault there names the command that set off the
  // callback. Keeping it in a local also lets callbacks nest.
  command_ = outer;
  expect(JournalKind::callback_ends, "the end of the collision callback");
}

// The link is recorded as a name and returned as that record's address, so later reads through it
// can be checked by name and offset.
HostAddress JournalReplay::read_address(HostAddress address) {
  const JournalEvent* event = expect(JournalKind::read_address, "a record's link");
  if (!event || !at_place(*event, address)) return 0;
  return replay_address(event->values[0]);
}

uint32_t JournalReplay::read_u32(HostAddress address) {
  const JournalEvent* event = expect(JournalKind::read_number, "a record's number");
  if (!event || !at_place(*event, address)) return 0;
  return event->values[0];
}

const char* JournalReplay::text_at(HostAddress address) {
  // Cleared first, so that a failure gives an empty text and a shorter text keeps no tail: "xy"
  // after "abcdef" would otherwise read "xycdef". The returned pointer refers to this one buffer,
  // which the next call overwrites.
  text_.fill('\0');
  const JournalEvent* event = expect(JournalKind::read_text, "a record's text");
  if (event && at_place(*event, address)) {
    std::memcpy(text_.data(), event->text.data(), event->text.size());
  }
  return text_.data();
}

// Nothing is stored: the write is only checked, first its kind, then its place, then the bits of
// its value.
void JournalReplay::write_f32(HostAddress address, float value) {
  const JournalEvent* event = expect(JournalKind::write_real, "a write into a record");
  if (!event || !at_place(*event, address)) return;
  if (event->values[0] != bits_of(value)) {
    fail(event->line,
         "recorded the write of " + hex(event->values[0]) + ", replayed " + hex(bits_of(value)));
  }
}

}  // namespace phys

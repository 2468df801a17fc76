// The text of a match's journal, shared by the plug-in that writes it and physim that replays it:
// one event a line, "UPDATE KIND FIELDS...", after a first line naming the format's version.
// Texts are escaped so that every event stays on its line; reals are the hex digits of their
// bits, so that a replay compares them exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace phys {

constexpr std::string_view k_journal_magic = "phys-journal";
constexpr uint32_t k_journal_version = 1;

// What a line of the journal records; the letter is its KIND.
enum class JournalKind : char {
  command = 'C',          // the game sent a command: TEXT (the whole host string)
  reply = 'R',            // the plug-in's reply to it: TEXT
  callback_begins = 'B',  // the plug-in ran a collision callback: HANDLE
  callback_ends = 'E',    // that callback returned
  object = 'O',           // the game's record of a unit: UNIT NAME (0 for none)
  location_create = 'L',  // X Y HANDLE: the probe location made at (X, Y)
  location_move = 'M',    // HANDLE X Y: the probe moved to game (X, Y)
  location_height = 'Z',  // HANDLE HEIGHT: the terrain height the game gave there
  unit_x = 'X',           // UNIT VALUE: the plug-in moved the unit's game X
  unit_y = 'Y',           // UNIT VALUE: and its game Y
  read_address = 'P',     // REF NAME: a record's link field, holding another record (or 0)
  read_number = 'I',      // REF VALUE: a record's number field, in decimal
  read_text = 'T',        // REF TEXT: a record's text field
  write_real = 'W',       // REF VALUE: the plug-in wrote a real into a record (a bone's field)
  stopped = 'S',          // the journal reached its size bound: nothing follows
  end = 'Q',              // the journal was closed: the match ended here
};

// Appends `text` with '\\', line ends, tabs and other control bytes written as \\, \n, \r, \t and
// \xHH; every other byte as it is.
void append_journal_text(std::string& out, std::string_view text);
// Reads an escaped text back; false when an escape is malformed.
bool read_journal_text(std::string_view escaped, std::string& out);

// The eight lower-case hex digits of a 32-bit value, and back (exactly eight digits).
void append_hex32(std::string& out, uint32_t value);
bool read_hex32(std::string_view digits, uint32_t& value);

}  // namespace phys

// physim --first-difference: where two runs' recordings part. Both files are --state files (an
// "update N" line, then the objects of the world after that update, one a line) or both --digest
// files ("N DIGEST" lines).
#pragma once

#include <string>
#include <string_view>

namespace phys {

// What tells the two recordings apart: an empty text when they are the same; else one line
// naming the first update at which they differ, then for a state recording a line for each of
// the first objects that differ there, naming the fields that differ with both values (the first
// file's first), or saying which file alone has the object.
std::string first_difference(std::string_view first, std::string_view second);

// Whether the text is a --state recording (its first line "update N"), not a --digest one.
bool is_state_recording(std::string_view text);

}  // namespace phys

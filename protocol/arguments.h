// The kinds of a command's arguments and how their tokens are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace phys {

// What an argument is: how its token reads and, for the reals, which values are refused with "bad
// value" before the handler runs (the bounds are the command table's).
enum class ArgKind : uint8_t {
  integer,     // a whole number
  real,        // any finite real
  coordinate,  // a world position
  length,      // a world size, above 0
  mass,
  velocity,
  step,       // a step size in seconds
  speed,      // a speed's size, at least 0
  duration,   // a time in seconds, at least 0
  text,       // the token as it stands
  mesh_text,  // everything from the 14th character of the command text on
};

// How a token is turned into a value.
enum class ArgReading : uint8_t {
  integer,    // atoi, saturated to 32 bits
  real,       // atof narrowed to float
  text,       // the token as it stands
  mesh_text,  // the rest of the command text in place
};

struct ArgSpec {
  ArgKind kind;
  std::string_view name;
  std::string_view unit;  // "world units", "game units", "radians", ... or empty
};

constexpr size_t k_max_args = 8;

}  // namespace phys

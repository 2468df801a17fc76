// The argument kinds in one table: how each kind's token reads and which values pass the table's
// check before a handler runs. Dispatch checks arguments by it and the command reference states
// it, so the two never differ.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "physics/world_scale.h"
#include "protocol/arguments.h"

namespace phys {

// Which values of a kind pass; every checked real must first be finite once narrowed to 32 bits.
enum class ArgRange : uint8_t {
  any,        // never refused
  finite,     // any finite value
  closed,     // low <= value <= high
  above_low,  // low < value <= high
};

struct ArgKindRow {
  ArgKind kind;
  std::string_view name;
  ArgReading reads;
  ArgRange range;
  float low, high;
};

constexpr ArgKindRow k_argument_kinds[] = {
    {ArgKind::integer, "integer", ArgReading::integer, ArgRange::any, 0, 0},
    {ArgKind::real, "real", ArgReading::real, ArgRange::finite, 0, 0},
    {ArgKind::coordinate, "coordinate", ArgReading::real, ArgRange::closed, -k_world_bound,
     k_world_bound},
    {ArgKind::length, "length", ArgReading::real, ArgRange::above_low, 0, k_world_bound},
    {ArgKind::mass, "mass", ArgReading::real, ArgRange::closed, k_min_mass, k_max_mass},
    {ArgKind::velocity, "velocity", ArgReading::real, ArgRange::closed, -k_speed_bound,
     k_speed_bound},
    {ArgKind::step, "step", ArgReading::real, ArgRange::closed, k_min_step, k_max_step},
    {ArgKind::speed, "speed", ArgReading::real, ArgRange::closed, 0, k_speed_bound},
    {ArgKind::duration, "duration", ArgReading::real, ArgRange::closed, 0, k_max_duration},
    {ArgKind::text, "text", ArgReading::text, ArgRange::any, 0, 0},
    {ArgKind::mesh_text, "mesh text", ArgReading::mesh_text, ArgRange::any, 0, 0},
};

constexpr bool kinds_in_enum_order() {
  for (size_t i = 0; i < std::size(k_argument_kinds); ++i) {
    if (static_cast<size_t>(k_argument_kinds[i].kind) != i) return false;
    // Only a real is checked: an integer saturates and a text is taken as it stands.
    if ((k_argument_kinds[i].range != ArgRange::any) !=
        (k_argument_kinds[i].reads == ArgReading::real)) {
      return false;
    }
  }
  return true;
}
static_assert(kinds_in_enum_order(), "one row per ArgKind, in the enum's order");

constexpr const ArgKindRow& argument_kind(ArgKind kind) {
  return k_argument_kinds[static_cast<size_t>(kind)];
}

// Whether the table checks a token of the kind before the handler runs ("bad value").
constexpr bool is_checked(ArgKind kind) { return argument_kind(kind).range != ArgRange::any; }

// Whether a real read for a checked kind passes.
inline bool accepts(const ArgKindRow& row, float value) {
  if (!std::isfinite(value)) return false;
  switch (row.range) {
    case ArgRange::any:
    case ArgRange::finite: return true;
    case ArgRange::closed: return value >= row.low && value <= row.high;
    case ArgRange::above_low: return value > row.low && value <= row.high;
  }
  return false;
}

}  // namespace phys

// How a command's argument tokens are read and which values the world accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace phys {

// How an argument token is read and which values are refused with "bad value" before the handler
// runs. Every real must be finite once narrowed to 32 bits.
enum class ArgKind : uint8_t {
  integer,     // atoi, saturated to 32 bits
  real,        // atof narrowed to float, finite
  coordinate,  // a world position: |value| <= k_world_bound
  length,      // a world size: 0 < value <= k_world_bound
  mass,        // k_min_mass <= value <= k_max_mass
  velocity,    // |value| <= k_speed_bound
  step,        // a step size in seconds: k_min_step <= value <= k_max_step
  text,        // the token as it stands
  mesh_text,   // everything from the 14th character of the command text on
};

// Whether the table checks a token of the kind before the handler runs ("bad value").
constexpr bool is_checked(ArgKind kind) {
  return kind != ArgKind::integer && kind != ArgKind::text && kind != ArgKind::mesh_text;
}

// The world bound: far beyond any map, far below where ODE's hash space gives up.
constexpr float k_world_bound = 100000.0f;
constexpr float k_speed_bound = 1000000.0f;
// The steps and masses that ODE's solver turns into finite states. What breaks is the product of
// a step and a mass: from 1e17 on ODE's impulses and the speeds they give leave the float range
// (swept in tests/physics/ranges_test.cpp; docs/RELIABILITY.md gives the figures). The upper ends
// keep that product two powers of ten below; what flies away short of it, the world bound holds.
// How well contacts hold is no part of it: long steps and heavy bodies sink through floors first.
constexpr float k_min_step = 1e-6f;
constexpr float k_max_step = 1000.0f;
constexpr float k_min_mass = 1e-6f;
constexpr float k_max_mass = 1e12f;

struct ArgSpec {
  ArgKind kind;
  std::string_view name;
  std::string_view unit;  // "world units", "game units", "radians", ... or empty
};

constexpr size_t k_max_args = 8;

}  // namespace phys

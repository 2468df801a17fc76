// The scale of the world: how game lengths map to world lengths, and the bounds within which the
// world's positions, speeds, steps and masses stay.
#pragma once

namespace phys {

constexpr float k_game_units_per_world_unit = 128.0f;
// Exactly 1/128, so a game length times this is the same float as divided by 128.
constexpr float k_game_to_world = 1.0f / k_game_units_per_world_unit;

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
// An hour: a world's rest times lie far below it.
constexpr float k_max_duration = 3600.0f;

}  // namespace phys

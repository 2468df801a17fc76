// World lengths are game lengths divided by 128: the one scale between the game and the world.
#pragma once

namespace phys {

constexpr float k_game_units_per_world_unit = 128.0f;
// Exactly 1/128, so a game length times this is the same float as divided by 128.
constexpr float k_game_to_world = 1.0f / k_game_units_per_world_unit;

}  // namespace phys

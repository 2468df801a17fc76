// Terrains for the simulated game: read from files, or made from noise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/game/game.h"

namespace phys {

using Terrain = game::Terrain;

// A binary or text PGM heightmap centred on the game's origin: pixel (column, row) lies at game
// X = (column - (width - 1) / 2) * cell, Y = ((height - 1) / 2 - row) * cell, and its height is the
// pixel value times scale; heights between pixels are interpolated, and the edge pixels extend
// outwards. Returns an empty terrain and an error text when the file cannot be read.
Terrain load_pgm_terrain(const std::string& path, float scale, float cell, std::string* error);

// Rough ground: at game (X, Y) a height from 0 to `amplitude` drawn from X and Y rounded to whole
// game units and from `seed`, so that neighbouring samples of the ground are unrelated. The same
// arguments give the same heights on every machine.
Terrain noise_terrain(float amplitude, uint32_t seed);

}  // namespace phys

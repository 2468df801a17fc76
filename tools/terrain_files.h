// Terrains read from files for the simulated game.
#pragma once

#include <string>

#include "platform/game/game.h"

namespace phys {

using Terrain = game::Terrain;

// A binary or text PGM heightmap centred on the game's origin: pixel (column, row) lies at game
// X = (column - (width - 1) / 2) * cell, Y = ((height - 1) / 2 - row) * cell, and its height is the
// pixel value times scale; heights between pixels are interpolated, and the edge pixels extend
// outwards. Returns an empty terrain and an error text when the file cannot be read.
Terrain load_pgm_terrain(const std::string& path, float scale, float cell, std::string* error);

}  // namespace phys

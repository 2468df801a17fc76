// Terrains for the simulated game: read from files, or made from noise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/game/game.h"

namespace phys {

using Terrain = game::Terrain;

// The largest heightmap side: a map-sized ground (16384 game units at 4 per pixel) and one more.
constexpr int k_pgm_max_side = 4097;

// A binary or text PGM heightmap (the file's bytes; `name` is used in error texts) centred on the
// game's origin: pixel (column, row) lies at game X = (column - (width - 1) / 2) * cell,
// Y = ((height - 1) / 2 - row) * cell, and its height is the pixel value times scale; heights
// between pixels are interpolated, and the edge pixels extend outwards. `scale` and `cell` must be
// positive and finite. Returns an empty terrain and an error text when the file is not a PGM whose
// header agrees with its data, or is larger than k_pgm_max_side on a side.
Terrain load_pgm_terrain(std::string_view bytes, const std::string& name, float scale, float cell,
                         std::string* error);

// Rough ground: at game (X, Y) a height from 0 to `amplitude` drawn from X and Y rounded to whole
// game units and from `seed`, so that neighbouring samples of the ground are unrelated. The same
// arguments give the same heights on every machine.
Terrain noise_terrain(float amplitude, uint32_t seed);

}  // namespace phys

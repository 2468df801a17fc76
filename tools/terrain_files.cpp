/*
 * Builds ground heights as functions of a game position, from a greyscale image or from a hash. An
 * image is read and checked in full first, so a bad file gives an error text and lookups never
 * touch the file.
 */
#include "tools/terrain_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace phys {
namespace {

// Reads the next header number of a PGM file, skipping white space and comments.
bool read_header_number(std::istream& in, int* value) {
  for (;;) {
    int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> *value);
}

}  // namespace

Terrain load_pgm_terrain(const std::string& path, float scale, float cell, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return {};
  }
  std::string magic;
  in >> magic;
  int width = 0, height = 0, max_value = 0;
  if ((magic != "P5" && magic != "P2") || !read_header_number(in, &width) ||
      !read_header_number(in, &height) || !read_header_number(in, &max_value) || width < 1 ||
      height < 1 || max_value < 1 || max_value > 65535) {
    *error = path + " is not a PGM heightmap (P2 or P5)";
    return {};
  }
  // Copies of the returned function share this one array, which lives as long as the last of them.
  auto pixels = std::make_shared<std::vector<float>>(static_cast<size_t>(width) * height);
  if (magic == "P5") {
    // Exactly one byte is dropped, because the next may be a pixel whose value equals a space.
    in.get();  // the single white space after the header
    int bytes = max_value > 255 ? 2 : 1;
    for (float& pixel : *pixels) {
      int value = in.get();
      // The high byte comes first: 0x01 then 0x02 gives 258.
      if (bytes == 2) value = (value << 8) | in.get();
      pixel = static_cast<float>(value) * scale;
    }
  } else {
    for (float& pixel : *pixels) {
      int value;
      if (!(in >> value)) break;
      pixel = static_cast<float>(value) * scale;
    }
  }
  // A text file that stops right after its last digit has only reached its end, not failed, and
  // passes.
  if (!in) {
    *error = path + " ends before its last pixel";
    return {};
  }
  return [pixels, width, height, cell](float x, float y) {
    // With width 5 and cell 128, x = 192 gives column 3.5, halfway between pixels 3 and 4.
    float column = x / cell + (width - 1) * 0.5f;
    float row = (height - 1) * 0.5f - y / cell;
    column = std::clamp(column, 0.0f, static_cast<float>(width - 1));
    row = std::clamp(row, 0.0f, static_cast<float>(height - 1));
    // Both values are clamped to 0 or more, so the casts round down; at the last column c1 equals
    // c0 and fc is 0.
    int c0 = static_cast<int>(column), r0 = static_cast<int>(row);
    int c1 = std::min(c0 + 1, width - 1), r1 = std::min(r0 + 1, height - 1);
    float fc = column - c0, fr = row - r0;
    auto at = [&](int c, int r) { return (*pixels)[static_cast<size_t>(r) * width + c]; };
    float top = at(c0, r0) + (at(c1, r0) - at(c0, r0)) * fc;
    float bottom = at(c0, r1) + (at(c1, r1) - at(c0, r1)) * fc;
    return top + (bottom - top) * fr;
  };
}

Terrain noise_terrain(float amplitude, uint32_t seed) {
  return [amplitude, seed](float x, float y) {
    // An integer hash of the rounded position (the finaliser of MurmurHash3), then its top 24
    // bits as a fraction: exact in a float, so both builds compute the same heights.
    uint32_t h = seed ^ static_cast<uint32_t>(static_cast<int32_t>(std::lround(x))) * 0x9E3779B1u;
    // Positions 1.6 and 2.4 both round to 2 and so share a height.
    h ^= static_cast<uint32_t>(static_cast<int32_t>(std::lround(y))) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return amplitude * static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
  };
}

}  // namespace phys

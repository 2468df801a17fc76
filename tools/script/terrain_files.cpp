#include "tools/script/terrain_files.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace phys {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the PGM file's bytes in order: header numbers and text pixels (decimal, with white space
// and '#' comments between them), binary pixels.
class PgmReader {
 public:
  explicit PgmReader(std::string_view bytes) : bytes_(bytes) {}

  void skip_space_and_comments() {
    while (at_ < bytes_.size()) {
      if (bytes_[at_] == '#') {
        while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
      } else if (is_space(bytes_[at_])) {
        ++at_;
      } else {
        break;
      }
    }
  }
  // A decimal number of at most nine digits after white space and comments.
  bool number(int* value) {
    skip_space_and_comments();
    size_t start = at_;
    long long read = 0;
    while (at_ < bytes_.size() && bytes_[at_] >= '0' && bytes_[at_] <= '9' && at_ - start < 9) {
      read = read * 10 + (bytes_[at_++] - '0');
    }
    if (at_ == start || (at_ < bytes_.size() && !is_space(bytes_[at_]) && bytes_[at_] != '#')) {
      return false;
    }
    *value = static_cast<int>(read);
    return true;
  }
  bool starts_with(std::string_view text) const { return bytes_.substr(at_, text.size()) == text; }
  void skip(size_t count) { at_ = std::min(bytes_.size(), at_ + count); }
  size_t left() const { return bytes_.size() - at_; }
  unsigned byte() { return static_cast<unsigned char>(bytes_[at_++]); }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

Terrain load_pgm_terrain(std::string_view bytes, const std::string& name, float scale, float cell,
                         std::string* error) {
  PgmReader in(bytes);
  bool binary = in.starts_with("P5");
  int width = 0, height = 0, max_value = 0;
  if (!(binary || in.starts_with("P2"))) {
    *error = name + " is not a PGM heightmap (P2 or P5)";
    return {};
  }
  in.skip(2);
  if (!in.number(&width) || !in.number(&height) || !in.number(&max_value) || width < 1 ||
      height < 1 || max_value < 1 || max_value > 65535) {
    *error = name + " has no PGM header (width, height, maximum value from 1 to 65535)";
    return {};
  }
  if (width > k_pgm_max_side || height > k_pgm_max_side) {
    *error = name + " is " + std::to_string(width) + " by " + std::to_string(height) +
             " pixels; at most " + std::to_string(k_pgm_max_side) + " on a side";
    return {};
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto pixels = std::make_shared<std::vector<float>>(count);
  if (binary) {
    in.skip(1);  // the single white space after the header
    const size_t size = max_value > 255 ? 2 : 1;
    if (in.left() != count * size) {
      *error = name + " holds " + std::to_string(in.left()) + " bytes of pixels; its header says " +
               std::to_string(count * size);
      return {};
    }
    for (float& pixel : *pixels) {
      unsigned value = in.byte();
      if (size == 2) value = (value << 8) | in.byte();
      pixel =
          static_cast<float>(std::min<unsigned>(value, static_cast<unsigned>(max_value))) * scale;
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      int value;
      if (!in.number(&value) || value > max_value) {
        *error = name + " has " + std::to_string(i) + " pixels from 0 to " +
                 std::to_string(max_value) + " before a missing or bad one; its header says " +
                 std::to_string(count);
        return {};
      }
      (*pixels)[i] = static_cast<float>(value) * scale;
    }
    in.skip_space_and_comments();
    if (in.left() != 0) {
      *error = name + " goes on after its last pixel; its header says " + std::to_string(count);
      return {};
    }
  }
  return [pixels, width, height, cell](float x, float y) {
    // Written so that a NaN position reads the first pixel instead of an index out of range.
    float column = x / cell + static_cast<float>(width - 1) * 0.5f;
    float row = static_cast<float>(height - 1) * 0.5f - y / cell;
    column = column > 0 ? std::min(column, static_cast<float>(width - 1)) : 0.0f;
    row = row > 0 ? std::min(row, static_cast<float>(height - 1)) : 0.0f;
    int c0 = static_cast<int>(column), r0 = static_cast<int>(row);
    int c1 = std::min(c0 + 1, width - 1), r1 = std::min(r0 + 1, height - 1);
    float fc = column - static_cast<float>(c0), fr = row - static_cast<float>(r0);
    auto at = [&](int c, int r) { return (*pixels)[static_cast<size_t>(r) * width + c]; };
    float top = at(c0, r0) + (at(c1, r0) - at(c0, r0)) * fc;
    float bottom = at(c0, r1) + (at(c1, r1) - at(c0, r1)) * fc;
    return top + (bottom - top) * fr;
  };
}

Terrain noise_terrain(float amplitude, uint32_t seed) {
  return [amplitude, seed](float x, float y) {
    // An integer hash of the rounded position (the finaliser of MurmurHash3), then its top 24
    // bits as a fraction: exact in a float, so both builds compute the same heights. The fraction
    // (below 1) is taken before the amplitude, so that any finite amplitude gives finite heights
    // from 0 to it; the product is the same as the amplitude times the bits, then scaled.
    uint32_t h = seed ^ static_cast<uint32_t>(static_cast<int32_t>(std::lround(x))) * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(static_cast<int32_t>(std::lround(y))) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return amplitude * (static_cast<float>(h >> 8) * (1.0f / 16777216.0f));
  };
}

}  // namespace phys

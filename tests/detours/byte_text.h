// Writing expected machine code in the hook layer's tests: byte strings joined with +, and the
// little-endian bytes of 32-bit fields such as rel32 displacements.
#pragma once

#include <cstdint>
#include <vector>

namespace hook_test {

using Bytes = std::vector<uint8_t>;

inline Bytes le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace hook_test

// Prints the exact bits of sines, cosines and ODE's rotations from Euler angles for a table of
// angles. The Linux and the Windows build must print the same text: the table holds angles at which
// the two C libraries' own sinf or cosf round to different floats.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ode/ode.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

uint32_t bits_of(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float float_of(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Angles given by their bits, so that reading them involves no decimal conversion.
constexpr uint32_t k_angles[] = {
    0x00000000, 0x80000000, 0x3d383717, 0xbe2b8717, 0x3e5de717, 0xbe963717, 0x3efb5717,
    0xbf3ce717, 0x3f9db717, 0xbff82717, 0x4056a717, 0xc0afc717, 0x41075717, 0xc13d5717,
    0x419ce717, 0x3fc90fdb, 0x40490fdb, 0x49742400, 0x7f7fffff,
};

}  // namespace

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  for (uint32_t angle_bits : k_angles) {
    const volatile float angle = float_of(angle_bits);
    std::printf("%08x sin %08x cos %08x\n", static_cast<unsigned>(angle_bits),
                static_cast<unsigned>(bits_of(std::sin(angle))),
                static_cast<unsigned>(bits_of(std::cos(angle))));
  }
  // Rotations from three neighbouring table angles, as "set_rotation" makes them.
  const size_t count = sizeof k_angles / sizeof k_angles[0];
  for (size_t i = 0; i + 2 < count; ++i) {
    dMatrix3 rotation;
    dRFromEulerAngles(rotation, float_of(k_angles[i]), float_of(k_angles[i + 1]),
                      float_of(k_angles[i + 2]));
    std::printf("euler %u:", static_cast<unsigned>(i));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        std::printf(" %08x", static_cast<unsigned>(bits_of(rotation[row * 4 + column])));
      }
    }
    std::printf("\n");
  }
  return 0;
}

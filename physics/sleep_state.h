// The world's sleeping settings: whether ODE disables bodies that rest ("set_sleeping") and when.
#pragma once

#include <cstddef>

namespace phys {

// Off in every new world. While on, a body with a contact or joint whose linear and angular speeds
// stay at or below the thresholds (and that no force pushes) for `idle_time` seconds of steps
// falls asleep: ODE disables it and the step leaves it where it is.
struct SleepSettings {
  bool on = false;
  float idle_time = 0;      // seconds
  float linear_speed = 0;   // world units/s
  float angular_speed = 0;  // radians/s
  // How many bodies slept after the last step (wakes since may have woken some): while it is 0
  // no command has a sleeping body to wake and none looks for one. Follows from the state above
  // and the bodies', so it is no state of its own.
  size_t sleepers = 0;
};

}  // namespace phys

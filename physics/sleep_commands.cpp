/*
 * Builds sleep settings from the call's arguments and applies them worldwide.
 */
#include "physics/sleep_commands.h"

#include "physics/sleeping.h"

namespace phys {

void handle_set_sleeping(CommandCall& call) {
  SleepSettings settings;
  settings.on = call.int_arg(1) != 0;
  // When off, arguments 2 to 4 are not read.
  if (settings.on) {
    settings.idle_time = call.real_arg(2);
    settings.linear_speed = call.real_arg(3);
    settings.angular_speed = call.real_arg(4);
  }
  apply_sleep_settings(call.ctx, settings);
}

}  // namespace phys

// "set_sleeping": ODE's auto-disabling of resting bodies for the current world.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_set_sleeping(CommandCall& call);

}  // namespace phys

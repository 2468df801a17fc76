// The "build_ground" command.
#pragma once

#include "command/command_call.h"

namespace phys {

void handle_build_ground(CommandCall& call);

}  // namespace phys

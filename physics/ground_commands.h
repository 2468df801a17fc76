// The "build_ground" command.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_build_ground(CommandCall& call);

}  // namespace phys

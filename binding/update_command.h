// The "update" command: one step of the world, then the game units and bones follow their bodies.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_update(CommandCall& call);

}  // namespace phys

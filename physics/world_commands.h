// The "update" command.
#pragma once

#include "command/command_call.h"

namespace phys {

void handle_update(CommandCall& call);

}  // namespace phys

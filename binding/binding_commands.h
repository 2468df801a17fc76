// The commands that bind bodies to game units and model bones.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_assign_unit(CommandCall& call);
void handle_set_root_bone(CommandCall& call);
void handle_set_offset(CommandCall& call);
void handle_assign_body_to_bone(CommandCall& call);

}  // namespace phys

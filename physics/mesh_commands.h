// The mesh text command: "load_trimesh" and the mesh text it carries.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_load_trimesh(CommandCall& call);

}  // namespace phys

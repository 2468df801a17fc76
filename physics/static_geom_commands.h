// The static geometry commands: boxes and trimeshes that belong to no body, named by script ids.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_create_geom_box(CommandCall& call);
void handle_create_geom_trimesh(CommandCall& call);
void handle_remove_geom(CommandCall& call);
void handle_set_geom_position(CommandCall& call);

}  // namespace phys

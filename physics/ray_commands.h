// The ray commands: creating, removing and testing rays, and the ray ignore list.
#pragma once

#include "protocol/command_call.h"

namespace phys {

void handle_create_ray(CommandCall& call);
void handle_remove_ray(CommandCall& call);
void handle_test_ray_against_world(CommandCall& call);
void handle_add_ignore_body_by_rays(CommandCall& call);
void handle_remove_ignore_body_by_rays(CommandCall& call);
void handle_add_ignore_geom_by_rays(CommandCall& call);
void handle_remove_ignore_geom_by_rays(CommandCall& call);

}  // namespace phys

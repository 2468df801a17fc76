// The body commands: creating and removing bodies, placing and turning them, their velocities and
// forces, and reading their state back.
#pragma once

#include <cstddef>

#include "physics/body_record.h"
#include "protocol/command_call.h"

namespace phys {

// The record of the body whose id is at token `token`, or null after replying "not found" when
// the id's record has no body.
BodyRecord* body_arg(CommandCall& call, size_t token = 1);

void handle_create_body(CommandCall& call);
void handle_remove_body(CommandCall& call);
void handle_set_position(CommandCall& call);
void handle_set_linear_vel(CommandCall& call);
void handle_set_angular_vel(CommandCall& call);
void handle_set_rotation(CommandCall& call);
void handle_get_position(CommandCall& call);
void handle_get_rotation(CommandCall& call);
void handle_get_linear_velocity(CommandCall& call);
void handle_add_force(CommandCall& call);

}  // namespace phys
